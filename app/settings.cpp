#include "app/settings.h"

namespace {

const char kUsage[] =
    "用法：logclean.exe [选项]\r\n"
    "  --server 名称      SQL Server 服务器（默认 127.0.0.1）\r\n"
    "  --database 名称    数据库名（默认 Brenvalottidb）\r\n"
    "  --log-name 名称    日志文件的逻辑名（默认 BrenvalottiDB_log；换数据库时请一并给出）\r\n"
    "  --login 名称       登录名（默认 sa）\r\n"
    "  --help             显示本说明\r\n"
    "密码只从环境变量 LOGCLEAN_PASSWORD 读取，不写在命令行上。";

bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// Whether the text holds a double-byte character whose second byte is the
// byte of "{", "}" or "]". A driver that converts the text first sees one
// character; unixODBC and FreeTDS, which take a connection text apart byte
// by byte, see a brace, and a server sent the bytes unconverted sees a
// bracket. No quoting is right for both readings.
bool HoldsUnquotableCharacter(const Text& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
            const char second = text[++i];
            if (second == '{' || second == '}' || second == ']') {
                return true;
            }
        }
    }
    return false;
}

Text UnquotableReason(const Text& setting)
{
    return setting + " 的值含有第二个字节为 {、} 或 ] 的双字节字符，无法对每一种驱动程序都安全地引用，请换用其他字符。";
}

}  // namespace

SettingsOutcome RefusedSettings(const Text& reason)
{
    SettingsOutcome outcome;
    outcome.kind = SettingsOutcome::Error;
    outcome.message = reason + "\r\n\r\n" + kUsage;
    return outcome;
}

SettingsOutcome ParseSettings(const std::vector<ProgramArgument>& args, const std::optional<Text>& password)
{
    SettingsOutcome outcome;
    ConnectionSettings& settings = outcome.settings;
    if (password) {
        settings.loginPassword = *password;
    }

    TextArray given;
    for (size_t i = 0; i < args.size(); ++i) {
        Text option = args[i].text;
        bool valueExact = args[i].exact;
        std::optional<Text> value;
        const size_t equals = option.find('=');
        if (option.compare(0, 2, "--") == 0 && equals != Text::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        }

        if (option == "--help" || option == "-h" || option == "/?") {
            outcome.kind = SettingsOutcome::Help;
            outcome.message = kUsage;
            return outcome;
        }
        if (option == "--password") {
            return RefusedSettings("密码不能写在命令行上，请用环境变量 LOGCLEAN_PASSWORD 提供。");
        }

        Text* target = nullptr;
        if (option == "--server") {
            target = &settings.serverName;
        } else if (option == "--database") {
            settings.databaseName.emplace();
            target = &*settings.databaseName;
        } else if (option == "--log-name") {
            target = &settings.logLogicalName;
        } else if (option == "--login") {
            target = &settings.loginName;
        } else {
            return RefusedSettings("未知的选项：" + option);
        }
        // The last one winning would hide a mistake in the command line.
        for (const Text& earlier : given) {
            if (earlier == option) {
                return RefusedSettings("选项 " + option + " 只能给出一次。");
            }
        }
        given.push_back(option);

        if (!value) {
            // "--server --login x" is a forgotten value, not a server named "--login".
            if (i + 1 >= args.size() || args[i + 1].text.compare(0, 2, "--") == 0) {
                return RefusedSettings("选项 " + option + " 缺少值。");
            }
            ++i;
            value = args[i].text;
            valueExact = args[i].exact;
        }
        if (value->empty()) {
            return RefusedSettings("选项 " + option + " 的值不能为空。");
        }
        // A known name holds no "?", so the character GBK lacks is in the value.
        if (!valueExact) {
            return RefusedSettings("选项 " + option + " 的值含有 GBK 无法表示的字符。");
        }
        *target = *value;
    }

    const struct {
        Text value;
        Text name;
    } checked[] = {
        {settings.serverName, "选项 --server"},
        {settings.databaseName.value_or(kDefaultDatabaseName), "选项 --database"},
        {settings.logLogicalName, "选项 --log-name"},
        {settings.loginName, "选项 --login"},
        {settings.loginPassword, Text("环境变量 ") + kPasswordVariable},
    };
    for (const auto& setting : checked) {
        if (HoldsUnquotableCharacter(setting.value)) {
            return RefusedSettings(UnquotableReason(setting.name));
        }
    }
    return outcome;
}

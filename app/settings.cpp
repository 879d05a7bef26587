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

}  // namespace

SettingsOutcome RefusedSettings(const Text& reason)
{
    SettingsOutcome outcome;
    outcome.kind = SettingsOutcome::Error;
    outcome.message = reason + "\r\n\r\n" + kUsage;
    return outcome;
}

SettingsOutcome ParseSettings(const TextArray& args, const std::optional<Text>& password)
{
    SettingsOutcome outcome;
    ConnectionSettings& settings = outcome.settings;
    if (password) {
        settings.loginPassword = *password;
    }

    for (size_t i = 0; i < args.size(); ++i) {
        Text option = args[i];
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

        if (!value) {
            // "--server --login x" is a forgotten value, not a server named "--login".
            if (i + 1 >= args.size() || args[i + 1].compare(0, 2, "--") == 0) {
                return RefusedSettings("选项 " + option + " 缺少值。");
            }
            value = args[++i];
        }
        if (value->empty()) {
            return RefusedSettings("选项 " + option + " 的值不能为空。");
        }
        *target = *value;
    }
    return outcome;
}

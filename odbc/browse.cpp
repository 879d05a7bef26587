// Server and database browsing.
#include "odbc/odbc_database.h"

#include "odbc/results.h"

namespace {

// Takes the list (the answer's first "={...}") when the marker word stands
// anywhere in the answer. No answer leaves names as they were.
int32_t ReadNameList(const Text& answer, const Text& marker, const Text& list, TextArray& names)
{
    if (answer.empty()) {
        return 0;
    }
    names.clear();
    if (FindText(answer, marker) == -1) {
        return 0;
    }
    names = SplitText(list, ",");
    return static_cast<int32_t>(names.size());
}

}  // namespace

Text OdbcDatabase::BrowseConnect(const Text& connectionText)
{
    if (!EnsureConnectionHandle()) {
        return Text();
    }
    Text buffer = MakeSpaces(2048);
    SQLSMALLINT length = 0;
    // Not examined: NEED_DATA, SUCCESS and ERROR all leave in the buffer
    // whatever the driver had to say, or the blanks. The text goes as it is,
    // the empty one included.
    auto* request = reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionText.c_str()));
    NotExamined(
        SQLBrowseConnect(connectionHandle, request, SQL_NTS, reinterpret_cast<SQLCHAR*>(buffer.data()), 2048, &length));
    return TrimSpaces(buffer);
}

int32_t OdbcDatabase::ListServers(TextArray& names)
{
    const Text answer = BrowseConnect("Driver={SQL Server}");
    return ReadNameList(answer, "SERVER:", TextBetween(answer, "={", "}"), names);
}

int32_t OdbcDatabase::ListDatabases(const Text& server, const Text& user, const Text& password, TextArray& names)
{
    const Text answer = BrowseConnect("Driver={SQL Server};SERVER=" + server + ";UID=" + user + ";PWD=" + password);
    return ReadNameList(answer, "DATABASE", TextBetween(answer, "={", "}"), names);
}

Text OdbcDatabase::TextBetween(const Text& text, const Text& leftMarker, const Text& rightMarker,
                               std::optional<int32_t> start, std::optional<bool> ignoreCase)
{
    const Text quote = "#引号";
    const Text left = ReplaceText(leftMarker, quote, "\"", {}, {}, false);
    const Text right = ReplaceText(rightMarker, quote, "\"", {}, {}, false);
    const bool anyCase = ignoreCase.value_or(false);
    int position = FindText(text, left, start, anyCase);
    if (position == -1) {
        return Text();
    }
    position += TextLength(left);
    const int end = FindText(text, right, position, anyCase);
    if (end == -1) {
        return Text();
    }
    return TextMiddle(text, position, end - position);
}

#include "app/connection_text.h"

Text ConnectionTextValue(const Text& value)
{
    // The text operations never match the second byte of a GBK character.
    if (FindText(value, ";") == -1 && FindText(value, "{") == -1 && FindText(value, "}") == -1) {
        return value;
    }
    return "{" + ReplaceText(value, "}", "}}") + "}";
}

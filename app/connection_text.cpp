#include "app/connection_text.h"

namespace {

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// Calls visit(position, isSingleByte) for each character of the text.
template <typename Visit>
void ForEachCharacter(const Text& text, Visit visit)
{
    const size_t length = static_cast<size_t>(TextLength(text));
    for (size_t i = 0; i < length;) {
        const bool doubleByte = IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < length;
        visit(i, doubleByte ? 2u : 1u);
        i += doubleByte ? 2 : 1;
    }
}

}  // namespace

Text ConnectionTextValue(const Text& value)
{
    bool needsBraces = false;
    ForEachCharacter(value, [&](size_t i, size_t size) {
        if (size == 1 && (value[i] == ';' || value[i] == '{' || value[i] == '}')) {
            needsBraces = true;
        }
    });
    if (!needsBraces) {
        return value;
    }
    Text braced = "{";
    ForEachCharacter(value, [&](size_t i, size_t size) {
        braced.append(value, i, size);
        if (size == 1 && value[i] == '}') {
            braced += '}';
        }
    });
    return braced + "}";
}

// glutInit's reading of the command line: the option table and X's geometry
// grammar, nothing about windows.
#include "options.h"

#include <climits>
#include <cstring>

namespace {

// Reads one run of decimal digits at `text`; false when there is none or the
// number does not fit an int. `text` moves past the digits.
bool readNumber(const char*& text, int& value)
{
    if (*text < '0' || *text > '9')
        return false;
    long long number = 0;
    while (*text >= '0' && *text <= '9') {
        number = number * 10 + (*text - '0');
        if (number > INT_MAX)
            return false;
        ++text;
    }
    value = int(number);
    return true;
}

// A signed offset: '+' or '-', then digits. Sets `fromFarEdge` for '-'.
bool readOffset(const char*& text, int& value, bool& fromFarEdge)
{
    if (*text != '+' && *text != '-')
        return false;
    fromFarEdge = *text == '-';
    ++text;
    return readNumber(text, value);
}

enum OptionKind { TakesArgument, Iconic, GlDebug, NoEffect };

struct Option {
    const char* name;
    OptionKind kind;
};

const Option glutOptionTable[] = {
    {"-display", TakesArgument}, {"-geometry", TakesArgument}, {"-direct", NoEffect},
    {"-indirect", NoEffect},     {"-iconic", Iconic},          {"-gldebug", GlDebug},
    {"-sync", NoEffect},
};

const Option* findOption(const char* word)
{
    for (const Option& option : glutOptionTable)
        if (std::strcmp(word, option.name) == 0)
            return &option;
    return nullptr;
}

} // namespace

GlutGeometry parseGeometry(const char* text)
{
    GlutGeometry geometry;
    const GlutGeometry unreadable;
    if (*text == '=')
        ++text;
    if (*text != '+' && *text != '-' && *text != '\0') {
        if (*text != 'x' && *text != 'X') {
            if (!readNumber(text, geometry.width))
                return unreadable;
            geometry.parts |= GeometryWidth;
        }
        if (*text == 'x' || *text == 'X') {
            ++text;
            if (!readNumber(text, geometry.height))
                return unreadable;
            geometry.parts |= GeometryHeight;
        }
    }
    if (*text == '+' || *text == '-') {
        bool fromRight = false;
        bool fromBottom = false;
        // An x offset needs its y offset.
        if (!readOffset(text, geometry.x, fromRight) || !readOffset(text, geometry.y, fromBottom))
            return unreadable;
        geometry.parts |= GeometryX | GeometryY;
        if (fromRight)
            geometry.parts |= GeometryXFromRight;
        if (fromBottom)
            geometry.parts |= GeometryYFromBottom;
    }
    if (*text != '\0')
        return unreadable;
    return geometry;
}

void placeGeometry(const GlutGeometry& geometry, int screenWidth, int screenHeight, int width,
                   int height, int& x, int& y)
{
    if (geometry.parts & GeometryX)
        x = (geometry.parts & GeometryXFromRight) ? screenWidth - width - geometry.x : geometry.x;
    if (geometry.parts & GeometryY)
        y = (geometry.parts & GeometryYFromBottom) ? screenHeight - height - geometry.y
                                                   : geometry.y;
}

bool takeGlutOptions(int& argc, char** argv, GlutOptions& options)
{
    int kept = 1;
    for (int next = 1; next < argc; ++next) {
        const Option* option = findOption(argv[next]);
        if (option == nullptr) {
            argv[kept++] = argv[next];
            continue;
        }
        switch (option->kind) {
        case TakesArgument:
            if (next + 1 >= argc) {
                options.missingArgumentOf = option->name;
                argv[kept] = nullptr;
                argc = kept;
                return false;
            }
            ++next;
            if (std::strcmp(option->name, "-geometry") == 0)
                options.geometry = parseGeometry(argv[next]);
            break;
        case Iconic:
            options.iconic = true;
            break;
        case GlDebug:
            options.glDebug = true;
            break;
        case NoEffect:
            break;
        }
    }
    argv[kept] = nullptr;
    argc = kept;
    return true;
}

GlutWindowSize askedWindowSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return GlutWindowSize{};
    return GlutWindowSize{width, height};
}

GlutWindowSize geometryWindowSize(const GlutGeometry& geometry, GlutWindowSize size)
{
    const int both = GeometryWidth | GeometryHeight;
    if ((geometry.parts & both) != both)
        return size;
    return askedWindowSize(geometry.width, geometry.height);
}

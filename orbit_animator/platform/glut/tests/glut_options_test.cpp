// glutInit's reading of the command line: which words are GLUT's and leave
// argv, what stays for the program, and how a geometry is read and placed.
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Args {
    std::vector<std::string> words;
    std::vector<char*> argv;
    int argc = 0;

    explicit Args(const std::vector<std::string>& given) : words(given)
    {
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        argc = int(words.size());
    }

    std::vector<std::string> remaining() const
    {
        std::vector<std::string> left;
        for (int i = 0; i < argc; ++i)
            left.push_back(argv[size_t(i)]);
        return left;
    }
};

const int AllFour = GeometryWidth | GeometryHeight | GeometryX | GeometryY;

TEST(GlutOptions, TakesGlutsOptionsOutAndLeavesTheRestInOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::string> left;
        bool iconic;
        bool glDebug;
        int geometryParts;
    };
    const Case cases[] = {
        {"no options", {"prog", "a", "b"}, {"prog", "a", "b"}, false, false, 0},
        {"only the program's name", {"prog"}, {"prog"}, false, false, 0},
        {"every option, between the program's words",
         {"prog", "-display", ":1", "a", "-geometry", "200x200+50+50", "-direct", "-indirect",
          "-iconic", "b", "-gldebug", "-sync", "c"},
         {"prog", "a", "b", "c"}, true, true, AllFour},
        {"an argument is taken as it stands, even an option's name",
         {"prog", "-display", "-iconic", "a"}, {"prog", "a"}, false, false, 0},
        {"an unreadable geometry is taken out all the same",
         {"prog", "-geometry", "big", "a"}, {"prog", "a"}, false, false, 0},
        {"only exact names are GLUT's",
         {"prog", "-geometr", "--geometry", "-Geometry", "-gldebugx", "-", "--", "iconic"},
         {"prog", "-geometr", "--geometry", "-Geometry", "-gldebugx", "-", "--", "iconic"}, false,
         false, 0},
        {"words after the program's are still read", {"prog", "--", "-iconic"}, {"prog", "--"},
         true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Args args(c.words);
        GlutOptions options;
        ASSERT_TRUE(takeGlutOptions(args.argc, args.argv.data(), options));
        EXPECT_EQ(args.remaining(), c.left);
        EXPECT_EQ(args.argv[size_t(args.argc)], nullptr) << "argv ends with a null pointer";
        EXPECT_EQ(options.iconic, c.iconic);
        EXPECT_EQ(options.glDebug, c.glDebug);
        EXPECT_EQ(options.geometry.parts, c.geometryParts);
        EXPECT_EQ(options.missingArgumentOf, nullptr);
    }
}

TEST(GlutOptions, TheLastGeometryCounts)
{
    Args args({"prog", "-geometry", "100x100+1+1", "-geometry", "300x200-5+7"});
    GlutOptions options;
    ASSERT_TRUE(takeGlutOptions(args.argc, args.argv.data(), options));
    EXPECT_EQ(options.geometry.parts, AllFour | GeometryXFromRight);
    EXPECT_EQ(options.geometry.width, 300);
    EXPECT_EQ(options.geometry.height, 200);
    EXPECT_EQ(options.geometry.x, 5);
    EXPECT_EQ(options.geometry.y, 7);
}

TEST(GlutOptions, AnOptionWithoutItsArgumentIsAnError)
{
    struct Case {
        const char* name;
        std::vector<std::string> words;
        const char* option;
    };
    const Case cases[] = {
        {"-display last", {"prog", "a", "-display"}, "-display"},
        {"-geometry last", {"prog", "-iconic", "-geometry"}, "-geometry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Args args(c.words);
        GlutOptions options;
        EXPECT_FALSE(takeGlutOptions(args.argc, args.argv.data(), options));
        ASSERT_NE(options.missingArgumentOf, nullptr);
        EXPECT_STREQ(options.missingArgumentOf, c.option);
    }
}

TEST(GlutGeometry, ReadsXGeometryStrings)
{
    struct Case {
        const char* text;
        int parts;
        int width, height, x, y;
    };
    const Case cases[] = {
        {"200x200+50+50", AllFour, 200, 200, 50, 50},
        {"=640X480", GeometryWidth | GeometryHeight, 640, 480, 0, 0},
        {"640x480", GeometryWidth | GeometryHeight, 640, 480, 0, 0},
        {"+10+20", GeometryX | GeometryY, 0, 0, 10, 20},
        {"-10-20", GeometryX | GeometryY | GeometryXFromRight | GeometryYFromBottom, 0, 0, 10,
         20},
        {"100x50-0+0", AllFour | GeometryXFromRight, 100, 50, 0, 0},
        {"x300", GeometryHeight, 0, 300, 0, 0},
        {"300", GeometryWidth, 300, 0, 0, 0},
        {"0x0", GeometryWidth | GeometryHeight, 0, 0, 0, 0},
        // Unreadable: nothing of it is used.
        {"", 0, 0, 0, 0, 0},
        {"=", 0, 0, 0, 0, 0},
        {"200x", 0, 0, 0, 0, 0},
        {"200x200+50", 0, 0, 0, 0, 0},
        {"200x200+50+", 0, 0, 0, 0, 0},
        {"200x200 +50+50", 0, 0, 0, 0, 0},
        {"200x200+50+50junk", 0, 0, 0, 0, 0},
        {"+-5+5", 0, 0, 0, 0, 0},
        {"big", 0, 0, 0, 0, 0},
        {"2147483648x10", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const GlutGeometry geometry = parseGeometry(c.text);
        EXPECT_EQ(geometry.parts, c.parts);
        EXPECT_EQ(geometry.width, c.width);
        EXPECT_EQ(geometry.height, c.height);
        EXPECT_EQ(geometry.x, c.x);
        EXPECT_EQ(geometry.y, c.y);
    }
    EXPECT_EQ(parseGeometry("2147483647x1").width, 2147483647);
}

TEST(GlutGeometry, OffsetsFromTheFarEdgesBecomeTopLeftCorners)
{
    struct Case {
        const char* text;
        int x, y;
    };
    // A 200 x 100 window on a 1024 x 768 screen; -1, -1 where nothing is set.
    const Case cases[] = {
        {"+50+60", 50, 60},
        {"-50-60", 1024 - 200 - 50, 768 - 100 - 60},
        {"-0+0", 824, 0},
        {"+0-0", 0, 668},
        {"300x300", -1, -1},
        {"junk", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int x = -1;
        int y = -1;
        placeGeometry(parseGeometry(c.text), 1024, 768, 200, 100, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

// The window's size from the program's glutInitWindowSize (width, height)
// and then -geometry, starting from GLUT's default, 300 x 300.
TEST(GlutWindowSize, APositiveSizeIsTakenAndAnyOtherGivesTheDefault)
{
    struct Case {
        int askedWidth, askedHeight;
        const char* geometry;
        int width, height;
    };
    const Case cases[] = {
        {640, 480, "", 640, 480},
        {0, 480, "", 300, 300},
        {640, -1, "", 300, 300},
        {640, 480, "200x100", 200, 100},
        {640, 480, "0x100", 300, 300},
        // A geometry without both W and H leaves the size.
        {640, 480, "200", 640, 480},
        {640, 480, "x100+5+5", 640, 480},
        {640, 480, "+5+5", 640, 480},
        {640, 480, "200x100junk", 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.askedWidth) + " x " + std::to_string(c.askedHeight) +
                     ", -geometry \"" + c.geometry + "\"");
        const GlutWindowSize size = geometryWindowSize(parseGeometry(c.geometry),
                                                       askedWindowSize(c.askedWidth, c.askedHeight));
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

} // namespace

// The message log of the sequence tests.
#include "message_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct MessageName {
    UINT message;
    const char* name;
};

const MessageName MessageNames[] = {
    {WM_CREATE, "WM_CREATE"},
    {WM_DESTROY, "WM_DESTROY"},
    {WM_SIZE, "WM_SIZE"},
    {WM_PAINT, "WM_PAINT"},
    {WM_CLOSE, "WM_CLOSE"},
    {WM_QUIT, "WM_QUIT"},
    {WM_ERASEBKGND, "WM_ERASEBKGND"},
    {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
    {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
    {WM_TCARD, "WM_TCARD"},
    {WM_NCCREATE, "WM_NCCREATE"},
    {WM_NCDESTROY, "WM_NCDESTROY"},
    {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
    {WM_KEYDOWN, "WM_KEYDOWN"},
    {WM_KEYUP, "WM_KEYUP"},
    {WM_CHAR, "WM_CHAR"},
    {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
    {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
    {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
    {WM_LBUTTONUP, "WM_LBUTTONUP"},
    {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
    {WM_RBUTTONUP, "WM_RBUTTONUP"},
    {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"},
    {WM_MBUTTONUP, "WM_MBUTTONUP"},
};

std::string describe(const Logged& entry)
{
    const char* name = nullptr;
    for (const MessageName& known : MessageNames)
        if (known.message == entry.message)
            name = known.name;
    char text[160];
    std::string wParam = entry.wParam == AnyWParam ? "any" : std::to_string(entry.wParam);
    std::string lParam = entry.lParam == AnyLParam ? "any" : std::to_string(entry.lParam);
    if (name)
        std::snprintf(text, sizeof text, "%-16s %-6s wParam %s, lParam %s", name,
                      entry.delivery == Sent ? "sent" : "posted", wParam.c_str(), lParam.c_str());
    else
        std::snprintf(text, sizeof text, "0x%04X %-6s wParam %s, lParam %s", entry.message,
                      entry.delivery == Sent ? "sent" : "posted", wParam.c_str(), lParam.c_str());
    return text;
}

bool agrees(const Logged& expected, const Logged& actual)
{
    return expected.message == actual.message && expected.delivery == actual.delivery &&
           (expected.wParam == AnyWParam || expected.wParam == actual.wParam) &&
           (expected.lParam == AnyLParam || expected.lParam == actual.lParam);
}

} // namespace

void logMessage(void* log, HWND, UINT message, WPARAM wParam, LPARAM lParam, bool posted)
{
    static_cast<MessageLog*>(log)->push_back({message, posted ? Posted : Sent, wParam, lParam});
}

void expectSequence(const MessageLog& logged, const std::vector<Logged>& expected,
                    const char* caption)
{
    bool same = expected.size() == logged.size();
    for (std::size_t k = 0; same && k < expected.size(); ++k)
        same = agrees(expected[k], logged[k]);
    if (same)
        return;
    std::string report = std::string(caption) + ": the messages differ.\nexpected:\n";
    for (const Logged& entry : expected)
        report += "  " + describe(entry) + "\n";
    report += "logged:\n";
    for (const Logged& entry : logged)
        report += "  " + describe(entry) + "\n";
    ADD_FAILURE() << report;
}

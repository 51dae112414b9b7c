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

std::string nameOf(UINT message)
{
    for (const MessageName& known : MessageNames)
        if (known.message == message)
            return known.name;
    char number[16];
    std::snprintf(number, sizeof number, "0x%04X", message);
    return number;
}

// How a message came, and whether by default processing: what a row and
// its entry must share.
constexpr unsigned HowItCame = Sent | Posted | DefaultProcessing;

bool saysHowItCame(const Expected& row)
{
    return ((row.flags & Sent) != 0) != ((row.flags & Posted) != 0);
}

const char* howItCame(unsigned flags)
{
    switch (flags & (Sent | Posted)) {
    case Sent:
        return "sent";
    case Posted:
        return "posted";
    case 0:
        return "neither sent nor posted?";
    default:
        return "sent and posted?";
    }
}

std::string describe(UINT message, unsigned flags, const std::string& wParam,
                     const std::string& lParam)
{
    char text[200];
    std::snprintf(text, sizeof text, "%-16s %-6s%s wParam %s, lParam %s%s",
                  nameOf(message).c_str(), howItCame(flags),
                  flags & DefaultProcessing ? " by default processing," : "", wParam.c_str(),
                  lParam.c_str(), flags & Optional ? " (optional)" : "");
    return text;
}

std::string describe(const Expected& row)
{
    return describe(row.message, row.flags,
                    row.flags & CheckWParam ? std::to_string(row.wParam) : "any",
                    row.flags & CheckLParam ? std::to_string(row.lParam) : "any");
}

std::string describe(const Logged& entry)
{
    return describe(entry.message, entry.flags, std::to_string(entry.wParam),
                    std::to_string(entry.lParam));
}

bool agrees(const Expected& row, const Logged& entry)
{
    return row.message == entry.message && (row.flags & HowItCame) == (entry.flags & HowItCame) &&
           (!(row.flags & CheckWParam) || row.wParam == entry.wParam) &&
           (!(row.flags & CheckLParam) || row.lParam == entry.lParam);
}

bool sameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

void clearLog(MessageLog& log)
{
    log.entries.clear();
    log.recalculations.clear();
}

void logMessage(void* context, HWND, UINT message, WPARAM wParam, LPARAM lParam, bool posted)
{
    MessageLog& log = *static_cast<MessageLog*>(context);
    const unsigned flags =
        (posted ? Posted : Sent) | (layerInDefaultProcessing() ? DefaultProcessing : 0u);
    log.entries.push_back({message, flags, wParam, lParam});
    if (message == WM_NCCALCSIZE && !posted && lParam) {
        // Read before the window procedure takes the frame off.
        const RECT proposed = wParam ? reinterpret_cast<const NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                                     : *reinterpret_cast<const RECT*>(lParam);
        log.recalculations.push_back({wParam, lParam, proposed});
    }
}

LPARAM recalculationProposing(const MessageLog& log, RECT proposed)
{
    for (const Recalculation& recalculation : log.recalculations)
        if (sameRect(recalculation.proposed, proposed))
            return recalculation.lParam;
    ADD_FAILURE() << "no frame recalculation proposed (" << proposed.left << ", " << proposed.top
                  << ") to (" << proposed.right << ", " << proposed.bottom << ")";
    return 0;
}

void expectSequence(const MessageLog& log, const Expected* expected, std::size_t count,
                    const char* caption)
{
    for (std::size_t k = 0; k < count; ++k)
        if (!saysHowItCame(expected[k])) {
            ADD_FAILURE() << caption << ": expected row " << k << " (" << describe(expected[k])
                          << ") must say Sent or Posted, and only one";
            return;
        }
    const std::vector<Logged>& logged = log.entries;
    std::size_t row = 0;
    std::size_t entry = 0;
    bool same = true;
    while (same && row < count) {
        if (entry < logged.size() && agrees(expected[row], logged[entry])) {
            ++row;
            ++entry;
        } else if (expected[row].flags & Optional) {
            ++row;
        } else {
            same = false;
        }
    }
    if (same && entry == logged.size())
        return;
    std::string report = std::string(caption) + ": the messages differ";
    if (!same)
        report += " at expected row " + std::to_string(row) + ", logged entry " +
                  std::to_string(entry);
    report += ".\nexpected:\n";
    for (std::size_t k = 0; k < count; ++k)
        report += "  " + describe(expected[k]) + "\n";
    report += "logged:\n";
    for (const Logged& item : logged)
        report += "  " + describe(item) + "\n";
    ADD_FAILURE() << report;
}

// The layer's last error, under its KERNEL32 names: GetLastError,
// SetLastError and FormatMessageA with the texts of the few codes the layer
// sets. Only system messages into the caller's buffer; no inserts, no
// allocated buffers, no languages.
#include "basin_explorer/platform/user32/layer.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int MaxDetail = 256;

struct ErrorText {
    DWORD code;
    const char* text;
};

const ErrorText ErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class."},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists."},
    {ERROR_NOT_ENOUGH_QUOTA, "Not enough quota is available to process this command."},
    {ERROR_DEVICE_NOT_AVAILABLE, "The device is not ready for use."},
};

struct Errors {
    DWORD code;
    char text[MaxDetail]; // the cause of the last failure, when it is known in detail
};

Errors errors;

} // namespace

void fail(DWORD code, const char* detail)
{
    errors.code = code;
    std::snprintf(errors.text, sizeof errors.text, "%s", detail ? detail : "");
}

void resetErrors()
{
    errors = {};
}

DWORD GetLastError()
{
    return errors.code;
}

void SetLastError(DWORD error)
{
    errors.code = error;
    errors.text[0] = 0;
}

// Only system messages, into the caller's buffer. The layer's own detail of
// the last failure (the window system's words) stands in for the fixed text.
DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                     va_list*)
{
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) ||
        !buffer || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = nullptr;
    if (messageId == errors.code && errors.text[0])
        text = errors.text;
    for (const ErrorText& entry : ErrorTexts)
        if (!text && entry.code == messageId)
            text = entry.text;
    if (!text) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t length = std::strlen(text);
    // As Win32 does, a text that does not fit with its zero is not written.
    if (length >= size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text, length + 1);
    return DWORD(length);
}

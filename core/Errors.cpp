#include "core/Errors.h"

TQmError CannotOpenFile(const std::string& name) { return TQmError("Cannot open file " + name); }
TQmError CannotCreateFile(const std::string& name) { return TQmError("Cannot create file " + name); }
TQmError StreamWriteError() { return TQmError("Stream write error"); }
TQmError InvalidLevel(long level, const std::string& text)
{
    return TQmError("Invalid level (" + std::to_string(level) + ") for item \"" + text + "\"");
}

std::string ErrorBoxText(const std::string& message)
{
    // Bytes compare unsigned, so a name ending in a non-ASCII letter gets its full stop too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

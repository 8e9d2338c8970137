#pragma once
#include <stdexcept>
#include <string>

/// An error raised by a command; its text is the message the user sees.
class TQmError : public std::runtime_error {
public:
    explicit TQmError(const std::string& message) : std::runtime_error(message) {}
};

/// "Cannot open file %s" for `name`, the name by which the file was opened.
TQmError CannotOpenFile(const std::string& name);
/// "Cannot create file %s" for `name`.
TQmError CannotCreateFile(const std::string& name);
/// "Stream write error": a write the disk refused.
TQmError StreamWriteError();
/// "Invalid level (%d) for item "%s"" for an overview line indented too deep.
TQmError InvalidLevel(long level, const std::string& text);

/// The text of the error box for `message`: the message, with a full stop appended when its
/// last character sorts after the full stop.
std::string ErrorBoxText(const std::string& message);

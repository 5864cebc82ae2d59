#pragma once
// Base of every exception the system throws: a UTF-8 message plus the function, source file and
// line of the throw site, which every copy keeps for diagnosis.

#include <exception>
#include <string>

class BvException : public std::exception {
public:
    BvException(std::string message, std::string function, std::string file, int line);
    BvException(const BvException&) = default;
    BvException& operator=(const BvException&) = default;
    ~BvException() override;

    // `message` is the other exception's what() taken from the ANSI code page to UTF-8;
    // the origin is the one given here.
    static BvException FromStdException(const std::exception& other, std::string function,
                                        std::string file, int line);

    void SetMessage(std::string message);
    const char* what() const noexcept override;

    const std::string& Message() const { return message; }
    const std::string& Function() const { return function; }
    const std::string& File() const { return file; }
    int Line() const { return line; }

protected:
    std::string message;
    std::string function;
    std::string file;
    int line = 0;
};

// The origin arguments of a throw site: its qualified function name as written, its file and line.
// Example: throw VersionException("bad", BV_ORIGIN("VersionOperations::Parse"));
#define BV_ORIGIN(function) function, __FILE_NAME__, __LINE__

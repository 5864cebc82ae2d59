/*
 * Checks the exception types for the text they build and the origin they carry, and CHECK_FATAL
 * for what it logs and throws. The types built from error numbers are compared with the system's
 * own descriptions, so the tests do not depend on its wording.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "src/foundation/log/CLog.h"
#include "src/foundation/utils/DynamicLoadingExecption.h"
#include "src/foundation/utils/ErrnoException.h"
#include "src/foundation/utils/LastErrorException.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SerializationException.h"
#include "src/foundation/utils/StdErrorCodeException.h"
#include "src/foundation/utils/VersionException.h"

namespace {

TEST(BvException, CarriesMessageAndOriginThroughCopies) {
    try {
        throw SerializationException("bad json", BV_ORIGIN("Reader::Parse"));
    } catch (const BvException& e) {
        // Copied through the base type on purpose: the message and origin have to survive although
        // the derived part is cut off. The file is given without its folder.
        const BvException copy = e;
        EXPECT_STREQ(copy.what(), "bad json");
        EXPECT_STREQ(copy.what(), e.what());
        EXPECT_EQ(copy.Function(), "Reader::Parse");
        EXPECT_EQ(copy.File(), "ExceptionTest.cpp");
        EXPECT_GT(copy.Line(), 0);
    }
}

TEST(BvException, CaughtAsStdException) {
    try {
        throw VersionException("pares version x", "VersionOperations", "VersionOperations", 7);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "pares version x");
    }
}

TEST(BvException, FromStdExceptionConvertsTextAndTakesTheGivenOrigin) {
    // The single byte E9 is not valid UTF-8 before a space, so it is converted as Latin-1 and
    // becomes the two bytes C3 A9. A standard exception has no origin, which is why the caller
    // passes one.
    const std::runtime_error inner("caf\xE9 failed");
    const BvException e = BvException::FromStdException(inner, "Caller::Run", "Caller", 12);
    EXPECT_STREQ(e.what(), "caf\xC3\xA9 failed");
    EXPECT_EQ(e.Function(), "Caller::Run");
    EXPECT_EQ(e.Line(), 12);
}

TEST(ErrnoException, DescribesTheNumberAndIsEmptyForZero) {
    // Zero means no error and gives an empty text, not the system's phrase for success.
    EXPECT_STREQ(ErrnoException(0, "f", "file", 1).what(), "");
    const ErrnoException e(ENOENT, "f", "file", 1);
    EXPECT_EQ(e.ErrorNumber(), ENOENT);
    EXPECT_STREQ(e.what(), std::strerror(ENOENT));
}

TEST(StdErrorCodeException, UsesTheCategoryMessage) {
    EXPECT_STREQ(StdErrorCodeException(std::error_code(), "f", "file", 1).what(), "");
    const std::error_code code = std::make_error_code(std::errc::permission_denied);
    EXPECT_EQ(StdErrorCodeException(code, "f", "file", 1).what(), code.message());
}

TEST(LastErrorException, HasTheTwoLineForm) {
    const LastErrorException e(EACCES, "f", "file", 1);
    // The space before each line break is part of the expected form.
    const std::string expected = "Error Code (" + std::to_string(EACCES) + ") \nError Message : " +
                                 std::string(std::strerror(EACCES)) + " \n";
    EXPECT_EQ(std::string(e.what()), expected);

    // A code with the top bit set prints as a negative number.
    const DynamicLoadingExecption hr(0x80070005u, "f", "file", 1);
    EXPECT_EQ(std::string(hr.what()).rfind("Error Code (-2147024891) \nError Message : ", 0), 0u);
    EXPECT_EQ(std::string(hr.what()).substr(std::string(hr.what()).size() - 2), " \n");
}

TEST(CheckFatal, LogsAtErrorThenThrowsCheckFatal) {
    std::vector<CLogRecord> lines;
    // The function stores into a local vector by reference, so it has to be taken out again before
    // the test ends.
    CLogSetLogFunc([&](const CLogRecord& r) { lines.push_back(r); });
    try {
        // The message goes only to the log, while the exception carries the fixed text
        // "CHECK_FATAL". The true condition further down adds no line, so exactly one is expected.
        CHECK_FATAL(1 + 1 == 3, "Dynmiac Stretch Duartion Error.");
        FAIL() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CHECK_FATAL");
    }
    CHECK_FATAL(true, "never written");
    CLogSetLogFunc(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LOGLEVEL_ERROR);
    EXPECT_EQ(lines[0].file, "ExceptionTest.cpp");
    EXPECT_EQ(lines[0].message, "Dynmiac Stretch Duartion Error.");
}

}  // namespace

// The launcher's text rules: parameter lines and their reader, preference
// lines, lock targets and the string helpers.
#include "launcher/OxConfText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// A pipe holding strText whose writing end is closed, by a path that opens
// it (not a regular file); its reading end is closed by the caller.
std::string PipePath(const std::string& strText, int* pnReadFd)
{
    int anPipe[2];
    if (pipe(anPipe) != 0)
        return "";
    // The text is written before anybody reads, so it must fit into the pipe's buffer or this call
    // would block; the tests pass one short line.
    const ssize_t n = write(anPipe[1], strText.data(), strText.size());
    // With the writing end closed a reader gets the text and then end of file, instead of waiting
    // for more.
    close(anPipe[1]);
    *pnReadFd = anPipe[0];
    // The path names the descriptor, so with descriptor 5 it is "/proc/self/fd/5" and works only
    // while that descriptor is open. A short write gives "", which the callers assert against.
    return n == static_cast<ssize_t>(strText.size()) ? "/proc/self/fd/" + std::to_string(anPipe[0]) : "";
}

// Backs the stream with a temporary file that disappears when the caller closes it. The length is
// passed on explicitly, so NUL characters inside the text are kept, and the rewind lets the reader
// start at the first character.
FILE* MemFile(const std::string& strText)
{
    FILE* pFile = tmpfile();
    std::fwrite(strText.data(), 1, strText.size(), pFile);
    std::rewind(pFile);
    return pFile;
}

// The five output buffers in the sizes the reader expects. They start empty, so a preference that
// was not found, or was malformed, compares equal to "".
struct Proxy {
    char achType[kOxProxyTypeSize] = "";
    char achHttp[kOxProxyHostSize] = "";
    char achHttpPort[kOxProxyPortSize] = "";
    char achSsl[kOxProxyHostSize] = "";
    char achSslPort[kOxProxyPortSize] = "";
};

// Runs the reader over the text with fresh buffers. The arrays are copied out with the struct, so
// the result does not depend on the closed stream.
Proxy ParsePrefs(const std::string& strText)
{
    Proxy proxy;
    FILE* pFile = MemFile(strText);
    OxCheckProxyStream(pFile, proxy.achType, proxy.achHttp, proxy.achHttpPort, proxy.achSsl, proxy.achSslPort);
    std::fclose(pFile);
    return proxy;
}

TEST(OxConfText, PreferenceLines)
{
    // 300 characters against a limit of 256: the case expects the first 256 and no more.
    const std::string strLongHost(300, 'h');
    // Long lines are read in pieces of 2047. One case has a 35-character preference and 2112
    // blanks, so the first piece takes 2012 blanks and the second starts with the other 100, which
    // are trimmed before its own preference. The other has 2017 blanks, so only the first 30
    // characters of its preference fit; the rest no longer starts with user_pref, and neither
    // piece counts. The NUL case gives its length, 75, because the constructor would otherwise
    // stop at the NUL.
    struct Case {
        const char* name;
        std::string strText;
        const char* type;
        std::string strHttp;
        const char* httpPort;
        const char* ssl;
        const char* sslPort;
    } const kCases[] = {
        {"manual http and ssl",
         "user_pref(\"network.proxy.http\", \"10.0.0.1\");\nuser_pref(\"network.proxy.http_port\", 3128);\n"
         "user_pref(\"network.proxy.ssl\", \" s.example \");\nuser_pref(\"network.proxy.ssl_port\", 443);\n"
         "user_pref(\"network.proxy.type\", 1);\n",
         "1", "10.0.0.1", "3128", "s.example", "443"},
        // The port line comes first: "network.proxy.http" must not take it.
        {"http against http_port", "user_pref(\"network.proxy.http_port\", 8080);\n", "", "", "8080", "", ""},
        {"trimmed line, tabs", "\t  user_pref(\"network.proxy.type\",\t2 ) ;  \n", "2", "", "", "", ""},
        {"user_pref not at the start", "// user_pref(\"network.proxy.type\", 1);\n", "", "", "", "", ""},
        {"later line wins", "user_pref(\"network.proxy.type\", 1);\nuser_pref(\"network.proxy.type\", 4);\n", "4", "",
         "", "", ""},
        {"host cut to 256", "user_pref(\"network.proxy.http\", \"" + strLongHost + "\");\n", "",
         strLongHost.substr(0, 256), "", "", ""},
        {"missing closing quote", "user_pref(\"network.proxy.http\", \"10.0.0.1);\n", "", "", "", "", ""},
        {"missing parenthesis", "user_pref(\"network.proxy.type\", 1;\n", "", "", "", "", ""},
        {"key at the line's end", "user_pref(\"network.proxy.type\"", "", "", "", "", ""},
        // Pieces of 2047 characters: the first ends within the blanks, the
        // second starts with blanks and a preference of its own.
        {"too long a line is read in pieces",
         "user_pref(\"network.proxy.type\", 1);" + std::string(2047 - 35 + 100, ' ') +
             "user_pref(\"network.proxy.ssl\", \"s\");\n",
         "1", "", "", "s", ""},
        {"a preference cut at the piece's end", std::string(2047 - 30, ' ') + "user_pref(\"network.proxy.http\", \"h\");\n",
         "", "", "", "", ""},
        {"no final newline", "user_pref(\"network.proxy.ssl_port\", 8443)", "", "", "", "", "8443"},
        {"NUL inside a line", std::string("user_pref(\"network.proxy.type\", 3);\0x\nuser_pref(\"network.proxy.ssl\", \"s\");\n", 75),
         "3", "", "", "s", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Proxy proxy = ParsePrefs(c.strText);
        EXPECT_STREQ(proxy.achType, c.type);
        EXPECT_EQ(proxy.achHttp, c.strHttp);
        EXPECT_STREQ(proxy.achHttpPort, c.httpPort);
        EXPECT_STREQ(proxy.achSsl, c.ssl);
        EXPECT_STREQ(proxy.achSslPort, c.sslPort);
    }
    // A prefs.js that is not a regular file (a FIFO would never end) is not
    // read.
    int nFd = -1;
    // The text is a valid preference that would give type "1" from a regular file, so an empty
    // type can only mean that the pipe was not read.
    const std::string strPipe = PipePath("user_pref(\"network.proxy.type\", 1);\n", &nFd);
    ASSERT_NE(strPipe, "");
    Proxy proxy;
    CheckProxyInfo(strPipe.c_str(), proxy.achType, proxy.achHttp, proxy.achHttpPort, proxy.achSsl, proxy.achSslPort);
    // Closed only after the check, since the path stops working with the descriptor.
    close(nFd);
    EXPECT_STREQ(proxy.achType, "");
}

TEST(OxConfText, ParameterReader)
{
    // Each odd line is followed by a good one, to show that the reader recovers. The first "alpha"
    // wins, unlike in the preferences, where the last does; "beta" is split at its first equals
    // sign. "eps" has length 13 with its NUL: the value ends there and "junk" is dropped. The name
    // of 64 characters and the line of over 3000 are passed over, and "last" is still found
    // without a final newline.
    const std::string strFile =
        "  alpha   =  one \n"
        "noequals\n"
        "beta=a=b\n"
        "alpha = second\n"
        "\tgamma\t=\t\n"
        "Delta = case\n" + std::string("eps = 5\0junk\n", 13) + "zeta = 6\n" +
        std::string(64, 'n') + " = too long a name\n" + "long = " + std::string(3000, 'x') + "\n" + "last = 1";
    struct Case {
        const char* name;
        bool bFound;
        const char* value;
    } const kCases[] = {
        {"alpha", true, "one"},  {"beta", true, "a=b"},     {"gamma", true, ""}, {"delta", false, ""},
        {"Delta", true, "case"}, {"noequals", false, ""},   {"long", false, ""}, {"last", true, "1"},
        {"eps", true, "5"},      {"zeta", true, "6"},       {"missing", false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A lookup moves the stream forward, so each case gets its own from the start.
        FILE* pFile = MemFile(strFile);
        char achValue[kOxLineSize] = "";
        EXPECT_EQ(OxGetParameterStream(pFile, c.name, achValue) != 0, c.bFound);
        // What the buffer holds after a failed lookup is left open; only the return value is
        // checked then.
        if (c.bFound) {
            EXPECT_STREQ(achValue, c.value);
        }
        std::fclose(pFile);
    }
    char achValue[kOxLineSize];
    EXPECT_EQ(GetParameter("/nonexistent/torvaparameters.txt1", "alpha", achValue), 0);
    // Whatever opens is read, a pipe too.
    int nFd = -1;
    const std::string strPipe = PipePath("alpha = piped\n", &nFd);
    ASSERT_NE(strPipe, "");
    // The opposite of CheckProxyInfo, which gives nothing for a pipe.
    EXPECT_EQ(GetParameter(strPipe.c_str(), "alpha", achValue), 1);
    close(nFd);
    EXPECT_STREQ(achValue, "piped");
}

// A line may be written only if the reader would give back the same name and value, so the
// writer's limits mirror the reader's and every accepted case is read back.
TEST(OxConfText, NamesAndValues)
{
    // A line break in a name or value would begin a second line, which the reader would take for a
    // parameter of its own, such as "proxyhttpip". Blanks at the ends of a name would be trimmed
    // away, and an equals sign would move the split. The length includes " = " and the newline: a
    // one-letter name adds 5 characters, so a value of 2042 fills the 2047 allowed and 2043 is
    // refused.
    struct Case {
        const char* name;
        std::string strName;
        std::string strValue;
        bool bWritten;
    } const kCases[] = {
        {"plain", "HbtProductRoot", "apps", true},
        {"all name characters", "a-Z_0.9", "v a l", true},
        {"colon and letters beyond ASCII", "x:na\xc3\xafve", "v", true},
        {"blank and tab inside", "a b\tc", "v", true},
        {"control character inside", "a\x01", "v", true},
        {"63 characters", std::string(63, 'n'), "v", true},
        {"64 characters", std::string(64, 'n'), "v", false},
        {"empty name", "", "v", false},
        {"leading blank", " a", "v", false},
        {"trailing tab", "a\t", "v", false},
        {"equals in name", "a=b", "v", false},
        {"newline in name", "a\nproxyhttpip", "v", false},
        {"carriage return in name", "a\r", "v", false},
        {"newline in value", "a", "x\nproxyhttpip = 6.6.6.6", false},
        {"carriage return in value", "a", "x\r", false},
        {"tab in value", "a", "x\ty", false},
        {"DEL in value", "a", "x\x7f", false},
        {"empty value", "a", "", true},
        {"line of 2047 characters", "a", std::string(2047 - 5, 'v'), true},
        {"line of 2048 characters", "a", std::string(2048 - 5, 'v'), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string strOut;
        EXPECT_EQ(OxAppendParamLine(strOut, c.strName.c_str(), c.strValue.c_str()), c.bWritten);
        if (!c.bWritten) {
            // A refused line leaves the output as it was, with no half-written name in it.
            EXPECT_EQ(strOut, "");
            continue;
        }
        EXPECT_EQ(strOut, c.strName + " = " + c.strValue + "\n");
        // What is written reads back the same.
        FILE* pFile = MemFile(strOut);
        char achValue[kOxLineSize] = "";
        EXPECT_EQ(OxGetParameterStream(pFile, c.strName.c_str(), achValue), 1);
        // An empty value counts as found: the lookup returns 1 with "", not 0.
        EXPECT_EQ(achValue, c.strValue);
        std::fclose(pFile);
    }
    EXPECT_TRUE(OxIsLauncherKey("browserexecname"));
    EXPECT_TRUE(OxIsLauncherKey("proxyhttpsport"));
    // Keys are compared whole; the beginning of "browserexecname" is not a key.
    EXPECT_FALSE(OxIsLauncherKey("browser"));
}

TEST(OxConfText, LockTargets)
{
    // The number is looked for after the first colon, past blanks and one optional plus sign, so
    // "a:b:5" gives 0. Digits end at the first other character (":12abc" gives 12), a minus sign
    // gives 0, and a number too large stops at 2147483647 instead of wrapping. No number reads as
    // 0, the same value getppid() has without a visible parent.
    struct Case {
        const char* target;
        int nPid;
    } const kCases[] = {
        {"127.0.0.1:+4242", 4242}, {"127.0.0.1:4242", 4242},     {"host: \t+17 \t", 17},   {"no colon 4242", 0},
        {"a:b:5", 0},              {"a:", 0},                    {"a:99999999999999", 2147483647},
        {":12abc", 12},            {"a:-5", 0},                  {"", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(OxReadLockPid(c.target), c.nPid);
    }
    EXPECT_EQ(OxReadLockPid(nullptr), 0);
}

TEST(OxConfText, StringHelpers)
{
    // FindString cuts its source in place: "key:value:more" yields "key" and leaves "value:more",
    // so the source must be a writable array.
    char achSrc[32] = "key:value:more";
    char achDes[32] = "";
    EXPECT_EQ(FindString(achSrc, achDes, ":"), 0);
    EXPECT_STREQ(achDes, "key");
    EXPECT_STREQ(achSrc, "value:more");
    std::strcpy(achSrc, "plain");
    // Without a separator the whole rest is handed out and the source becomes empty; the next call
    // then returns -1, which lets a caller loop until the pieces run out.
    EXPECT_EQ(FindString(achSrc, achDes, ":"), 0);
    EXPECT_STREQ(achDes, "plain");
    EXPECT_STREQ(achSrc, "");
    EXPECT_EQ(FindString(achSrc, achDes, ":"), -1);
    EXPECT_EQ(FindString(nullptr, achDes, ":"), -1);

    // Each helper trims one end only, so the leading blanks are still there after TrimRight, and
    // the blank between the letters survives both.
    char achText[] = " \t a b \t ";
    TrimRight(achText);
    EXPECT_STREQ(achText, " \t a b");
    TrimLeft(achText);
    EXPECT_STREQ(achText, "a b");
    // Null is accepted; the calls only have to return.
    TrimLeft(nullptr);
    TrimRight(nullptr);
}

}  // namespace

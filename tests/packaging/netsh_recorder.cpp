// A stand-in for Windows' netsh.exe in a test's Wine prefix, whose own netsh
// keeps no firewall rules: appends its arguments, separated by tabs, as one
// UTF-8 line to the file named by ZUNPOKO_NETSH_LOG, and succeeds.
#include <windows.h>

#include <shellapi.h> // after windows.h, which it needs

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t *text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

} // namespace

int main()
{
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    const wchar_t *log = _wgetenv(L"ZUNPOKO_NETSH_LOG");
    if (arguments == nullptr || log == nullptr)
        return 1;
    std::string line;
    for (int i = 1; i < count; ++i)
        line += (i > 1 ? "\t" : "") + utf8(arguments[i]);
    FILE *file = _wfopen(log, L"ab");
    if (file == nullptr)
        return 1;
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
    return 0;
}

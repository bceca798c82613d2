// The Windows build of the stand-in product, run by wine in the tests: it reads orqcon.ini beside
// itself through the Windows profile calls, as the product does, so what ORQDados writes is
// judged by the reader that matters.
//
// ORQ7.exe [--exit]
//   Reads [SERVIDOR] NOME and [ORQ] CAMINHO of the orqcon.ini beside the program. ORQ7_LOG names
//   a file (a native path or a Windows one) that gets one line per start, as the native stand-in
//   writes it: pid, server, database, and a fourth field, "1" when the database file opens
//   through the Windows file calls (drive letters and all), else "0". ORQ7_EXIT or --exit ends it
//   right after that. ORQ7_AGUARDE_MS=<ms> has it show a top-level window titled exactly
//   "Aguarde..." for that many milliseconds first. Otherwise a window titled "ORQ7" shows what
//   it read until it is closed or the program is ended.
//
// ORQ7.exe --profile OP...
//   Runs profile calls in order and prints one line per call on stdout, in UTF-8:
//     r FILE SECTION KEY         GetPrivateProfileStringW: "+value", or "-" when the call gave
//                                back the default (no such key, as far as the caller can tell)
//     w FILE SECTION KEY VALUE   WritePrivateProfileStringW: "+" or "-" for its result
//   FILE is a native path or a Windows one.

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

enum { ValueCapacity = 4096 };

typedef WCHAR*(CDECL* DosFileNameFn)(const char*);

// A native path ("/tmp/x") as the Windows calls take it: wine's own translation, which also
// finds a drive letter for a folder inside a prefix. A Windows path is taken as it is.
static WCHAR* windowsPath(const WCHAR* path) {
    static DosFileNameFn toDos = NULL;
    static int looked = 0;
    if (path[0] != L'/')
        return _wcsdup(path);
    if (!looked) {
        looked = 1;
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        if (kernel)
            toDos = (DosFileNameFn)(void (*)(void))GetProcAddress(kernel, "wine_get_dos_file_name");
    }
    if (toDos) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, path, -1, NULL, 0, NULL, NULL);
        char* unixPath = malloc((size_t)size);
        WideCharToMultiByte(CP_UTF8, 0, path, -1, unixPath, size, NULL, NULL);
        WCHAR* dos = toDos(unixPath);
        free(unixPath);
        if (dos) {
            WCHAR* copy = _wcsdup(dos);
            HeapFree(GetProcessHeap(), 0, dos);
            return copy;
        }
    }
    return _wcsdup(path);
}

static char* toUtf8(const WCHAR* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    char* out = malloc((size_t)size);
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out, size, NULL, NULL);
    return out;
}

static void writeOut(const char* bytes) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, (DWORD)strlen(bytes), &written, NULL);
}

// The pid Linux knows the process by, which is what the native stand-in logs. No Windows call
// tells it (files, /proc/self included, are opened by the wine server), so under wine it is
// asked of Linux itself: getpid is system call 39 on x86-64. Elsewhere the Windows pid.
static unsigned long unixPid(void) {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version"))
        return GetCurrentProcessId();
    long pid = 39;
    __asm__ volatile("syscall" : "+a"(pid) : : "rcx", "r11", "memory");
    return (unsigned long)pid;
}

static int runProfileCalls(int argc, WCHAR** argv) {
    int i = 0;
    while (i < argc) {
        const WCHAR* op = argv[i];
        if (wcscmp(op, L"r") == 0 && i + 3 < argc) {
            WCHAR* file = windowsPath(argv[i + 1]);
            // Two different defaults: the call gave back the default only if both come back.
            static WCHAR first[ValueCapacity], second[ValueCapacity];
            GetPrivateProfileStringW(argv[i + 2], argv[i + 3], L"\x01", first, ValueCapacity, file);
            GetPrivateProfileStringW(argv[i + 2], argv[i + 3], L"\x02", second, ValueCapacity,
                                     file);
            free(file);
            if (wcscmp(first, L"\x01") == 0 && wcscmp(second, L"\x02") == 0) {
                writeOut("-\n");
            } else {
                char* value = toUtf8(first);
                writeOut("+");
                writeOut(value);
                writeOut("\n");
                free(value);
            }
            i += 4;
        } else if (wcscmp(op, L"w") == 0 && i + 4 < argc) {
            WCHAR* file = windowsPath(argv[i + 1]);
            const BOOL ok = WritePrivateProfileStringW(argv[i + 2], argv[i + 3], argv[i + 4], file);
            free(file);
            writeOut(ok ? "+\n" : "-\n");
            i += 5;
        } else {
            writeOut("?\n");
            return 2;
        }
    }
    return 0;
}

static void appendToLog(const WCHAR* server, const WCHAR* database, BOOL found) {
    WCHAR logName[MAX_PATH * 4];
    const DWORD length = GetEnvironmentVariableW(L"ORQ7_LOG", logName, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4)
        return;
    WCHAR* path = windowsPath(logName);
    HANDLE log = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    free(path);
    if (log == INVALID_HANDLE_VALUE)
        return;
    char* serverText = toUtf8(server);
    char* databaseText = toUtf8(database);
    const size_t size = strlen(serverText) + strlen(databaseText) + 64;
    char* line = malloc(size);
    // One write per line, so starts that overlap never interleave their lines.
    snprintf(line, size, "%lu\t%s\t%s\t%d\n", unixPid(), serverText, databaseText, found ? 1 : 0);
    DWORD written = 0;
    WriteFile(log, line, (DWORD)strlen(line), &written, NULL);
    CloseHandle(log);
    free(line);
    free(serverText);
    free(databaseText);
}

static BOOL databaseOpens(const WCHAR* database) {
    if (database[0] == 0)
        return FALSE;
    HANDLE file = CreateFileW(database, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    CloseHandle(file);
    return TRUE;
}

static BOOL exitAtOnce(int argc, WCHAR** argv) {
    if (GetEnvironmentVariableW(L"ORQ7_EXIT", NULL, 0) > 0)
        return TRUE;
    for (int i = 1; i < argc; ++i) {
        if (wcscmp(argv[i], L"--exit") == 0)
            return TRUE;
    }
    return FALSE;
}

// How long the "Aguarde..." window stays: no number, or none above zero, shows none.
static int waitWindowMilliseconds(void) {
    WCHAR text[32];
    const DWORD length = GetEnvironmentVariableW(L"ORQ7_AGUARDE_MS", text, 32);
    if (length == 0 || length >= 32)
        return 0;
    const long ms = wcstol(text, NULL, 10);
    return ms > 0 ? (int)ms : 0;
}

static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        KillTimer(window, wParam);
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Shows a top-level window with this caption and text until it is closed, or for the given time
// when it is above zero. Without a display there is no window, and nothing to wait for: that
// returns FALSE at once.
static BOOL showWindow(HINSTANCE instance, const WCHAR* caption, const WCHAR* text, int ms) {
    static ATOM windowClass = 0;
    if (!windowClass) {
        WNDCLASSW wc;
        memset(&wc, 0, sizeof wc);
        wc.lpfnWndProc = windowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = L"ORQ7Window";
        windowClass = RegisterClassW(&wc);
    }
    HWND window = CreateWindowExW(0, L"ORQ7Window", caption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 480, 160, NULL, NULL, instance, NULL);
    if (!window)
        return FALSE;
    CreateWindowExW(0, L"STATIC", text, WS_CHILD | WS_VISIBLE, 10, 10, 450, 100, window, NULL,
                    instance, NULL);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    if (ms > 0)
        SetTimer(window, 1, (UINT)ms, NULL);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return TRUE;
}

static WCHAR* connectionFile(void) {
    static WCHAR path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH * 4);
    WCHAR* slash = wcsrchr(path, L'\\');
    if (length == 0 || !slash)
        wcscpy(path, L"orqcon.ini");
    else
        wcscpy(slash + 1, L"orqcon.ini");
    return path;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
    (void)previous;
    (void)commandLine;
    (void)show;
    int argc = 0;
    WCHAR** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc >= 2 && wcscmp(argv[1], L"--profile") == 0)
        return runProfileCalls(argc - 2, argv + 2);

    const WCHAR* ini = connectionFile();
    static WCHAR server[ValueCapacity], database[ValueCapacity];
    GetPrivateProfileStringW(L"SERVIDOR", L"NOME", L"", server, ValueCapacity, ini);
    GetPrivateProfileStringW(L"ORQ", L"CAMINHO", L"", database, ValueCapacity, ini);
    const BOOL found = databaseOpens(database);
    appendToLog(server, database, found);

    const int waitMs = waitWindowMilliseconds();
    if (waitMs > 0)
        showWindow(instance, L"Aguarde...", L"Aguarde...", waitMs);
    if (exitAtOnce(argc, argv))
        return 0;

    static WCHAR text[ValueCapacity * 3];
    _snwprintf(text, ValueCapacity * 3, L"Arquivo: %ls\nServidor: %ls\nBanco: %ls\n%ls", ini,
               server, database, found ? L"O banco existe." : L"O banco n\x00e3o existe.");
    // Without a display the product still stays up until it is ended, as it would on a desktop.
    if (!showWindow(instance, L"ORQ7", text, 0))
        Sleep(INFINITE);
    return 0;
}

// The program timed from outside, as a user meets it: start to the first painted frame, a
// header click to the repaint, a typed letter to the repaint, and the peak memory, with a root
// whose catalogue has many lines. Every figure is read off the X server (the window's pixels,
// read each time the server reports drawing into the window) and /proc; keys and clicks go in
// through XTest. Beside each, a floor measured the same way in the same run: `cat` of the
// catalogue plus the start of an empty Qt window, and the toolkit's own list of as many rows
// (empty_window --list): its start, and a letter that refills it.
//
// window_timing PROGRAM EMPTY_WINDOW OUT.json [LINES] [RUNS] [mixed|ascii]
// Needs an X display (scripts/bench.sh runs it under Xvfb, without a window manager).

#include "BaseNames.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "window_timing: %s\n", what.c_str());
    std::exit(1);
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Catalogue lines as a scan writes them (Windows-1252, CR LF), in a scrambled order so a sort
// by name moves every row; a field with a blank or a comma is quoted (a date-time and a size
// always are), or the line would read as more fields than three.
void writeCatalogue(const fs::path& file, int lines, bool mixed) {
    std::ofstream out(file, std::ios::binary);
    char line[192];
    for (int i = 0; i < lines; ++i) {
        const int n = int((long long)i * 7919 % lines);
        const std::string name =
            orqbench::baseNameLatin1(n, mixed ? orqbench::Names::Mixed : orqbench::Names::Ascii);
        const bool quoted = name.find(' ') != std::string::npos;
        const int length = std::snprintf(
            line, sizeof line, "%s%s%s,\"%02d/%02d/20%02d 1%d:0%d:1%d\",\"%d,%02d\"\r\n",
            quoted ? "\"" : "", name.c_str(), quoted ? "\"" : "", 1 + n % 28, 1 + n % 12,
            10 + n % 15, n % 10, n % 10, n % 7, n % 90000, n % 100);
        out.write(line, length);
    }
    if (!out)
        fail("cannot write " + file.string());
}

pid_t start(const std::vector<std::string>& command, bool quiet) {
    const pid_t pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        if (quiet) {
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
        }
        std::vector<char*> argv;
        for (const std::string& arg : command)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A report of drawing may still be queued when its window has gone with the program that drew
// it, and the server drops a window's watch with the window: emptying that watch then fails
// with BadDamage, which only means the window is gone. Any other error ends the timing as
// before.
int damageErrorBase = 0;
XErrorHandler defaultErrorHandler = nullptr;

int ignoreGoneWatches(Display* display, XErrorEvent* event) {
    if (event->error_code == damageErrorBase + BadDamage)
        return 0;
    return defaultErrorHandler(display, event);
}

class XServer {
public:
    XServer() : m_display(XOpenDisplay(nullptr)) {
        if (!m_display)
            fail("no X display (run under xvfb-run)");
        int event, error, major, minor;
        if (!XTestQueryExtension(m_display, &event, &error, &major, &minor))
            fail("the X server has no XTEST");
        if (!XDamageQueryExtension(m_display, &m_damageEvent, &damageErrorBase))
            fail("the X server has no DAMAGE");
        defaultErrorHandler = XSetErrorHandler(ignoreGoneWatches);
        m_pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        // Top-level windows being mapped: a program's first window is looked for then.
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    }
    ~XServer() { XCloseDisplay(m_display); }

    // The viewable top-level window of this process, if it has one yet.
    std::optional<Window> windowOf(pid_t pid) {
        Window rootWindow, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &rootWindow, &parent, &children,
                        &count))
            return std::nullopt;
        std::optional<Window> found;
        for (unsigned i = 0; i < count && !found; ++i) {
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_display, children[i], m_pidAtom, 0, 1, False, XA_CARDINAL,
                                   &type, &format, &items, &after, &data) == Success &&
                data && items == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(m_display, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
            }
            if (data)
                XFree(data);
        }
        if (children)
            XFree(children);
        return found;
    }

    // From now on, drawing into the window is reported to waitForChange. Once for each window:
    // the server drops the watch when the window goes, and a later program's window may come
    // back with the same id.
    void watch(Window window) { XDamageCreate(m_display, window, XDamageReportNonEmpty); }

    // Waits until the server reports drawing into a watched window or a top-level window being
    // mapped, or until the given time; whether it reported one. A read of a window's pixels
    // costs the server and this process a few milliseconds: read over and over, they would take
    // a core of a two-core machine away from the program being timed, so the window is read
    // when the server says it may have changed.
    bool waitForChange(Clock::time_point until) {
        for (;;) {
            bool changed = false;
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == m_damageEvent + XDamageNotify) {
                    // Emptied, so that the next drawing is reported again.
                    XDamageSubtract(m_display,
                                    reinterpret_cast<XDamageNotifyEvent*>(&event)->damage, None,
                                    None);
                    changed = true;
                } else if (event.type == MapNotify) {
                    changed = true;
                }
            }
            if (changed) {
                XFlush(m_display);
                return true;
            }
            const auto left = until - Clock::now();
            if (left <= Clock::duration::zero())
                return false;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            const timespec timeout{time_t(ns / 1000000000), long(ns % 1000000000)};
            pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
            ppoll(&connection, 1, &timeout, nullptr);
        }
    }

    // The pixels of a rectangle of the window; empty when it cannot be read (not yet mapped).
    std::vector<unsigned long> pixels(Window window, int x, int y, int width, int height) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, window, &attributes))
            return {};
        width = std::min(width, attributes.width - x);
        height = std::min(height, attributes.height - y);
        if (width <= 0 || height <= 0)
            return {};
        XImage* image = XGetImage(m_display, window, x, y, unsigned(width), unsigned(height),
                                  AllPlanes, ZPixmap);
        if (!image)
            return {};
        std::vector<unsigned long> out(size_t(width) * size_t(height));
        if (image->bits_per_pixel == 32) {
            for (int row = 0; row < height; ++row) {
                const auto* line = reinterpret_cast<const std::uint32_t*>(
                    image->data + row * image->bytes_per_line);
                std::copy(line, line + width, out.begin() + row * width);
            }
        } else {
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column)
                    out[size_t(row) * size_t(width) + size_t(column)] =
                        XGetPixel(image, column, row);
        }
        XDestroyImage(image);
        return out;
    }

    std::vector<unsigned long> pixels(Window window) {
        return pixels(window, 0, 0, 1 << 14, 1 << 14);
    }

    int width(Window window) {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_display, window, &attributes) ? attributes.width : 0;
    }

    int height(Window window) {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_display, window, &attributes) ? attributes.height : 0;
    }

    void click(Window window, int x, int y) {
        moveTo(window, x, y);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
    }

    void moveTo(Window window, int x, int y) {
        int screenX, screenY;
        Window child;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), x, y, &screenX,
                              &screenY, &child);
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), screenX, screenY, CurrentTime);
        XFlush(m_display);
    }

    void type(char letter) {
        const char name[2] = {letter, 0};
        press(name);
    }

    // A key by its keysym name ("s", "BackSpace").
    void press(const char* keysym) {
        const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysym));
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XFlush(m_display);
    }

private:
    ::Display* m_display;
    Atom m_pidAtom;
    int m_damageEvent = 0;
};

bool uniform(const std::vector<unsigned long>& pixels) {
    return std::adjacent_find(pixels.begin(), pixels.end(), std::not_equal_to<>()) == pixels.end();
}

// The longest wait for a change the server reports before the window is read anyway: a
// change it did not report is late, never missed.
constexpr auto unreportedChange = std::chrono::milliseconds(50);

// Tests the condition each time the server reports a change, until it holds; the time it took,
// or a failure after the limit.
double waitFor(XServer& x, Clock::time_point since, const std::function<bool()>& condition,
               const char* what, double limitMs = 20000) {
    while (!condition()) {
        if (msSince(since) > limitMs)
            fail(std::string("timed out waiting for ") + what);
        x.waitForChange(Clock::now() + unreportedChange);
    }
    return msSince(since);
}

// Waits until the window's pixels, last seen as last at changedAt, have not changed for
// quietMs; when they last changed.
Clock::time_point quietAfter(XServer& x, Window window, std::vector<unsigned long> last,
                             Clock::time_point changedAt, double quietMs, double limitMs) {
    const auto quietFor = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(quietMs));
    auto quietSince = Clock::now();
    const auto begun = quietSince;
    while (msSince(quietSince) < quietMs && msSince(begun) < limitMs) {
        x.waitForChange(std::min(quietSince + quietFor, Clock::now() + unreportedChange));
        auto now = x.pixels(window);
        if (now != last) {
            changedAt = Clock::now();
            last = std::move(now);
            quietSince = changedAt;
        }
    }
    return changedAt;
}

// Waits until the window's pixels stop changing for a while: whatever it does after start-up
// (a late layout, the focus frame) must not count as the answer to the next key or click.
void settle(XServer& x, Window window) {
    quietAfter(x, window, x.pixels(window), Clock::now(), 300, 10000);
}

long peakKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Starts a program and times it to its first painted frame: a viewable window whose pixels
// are not all one colour.
struct Started {
    pid_t pid;
    Window window;
    double ms;
};

Started startToFirstFrame(XServer& x, const std::vector<std::string>& command) {
    const auto t0 = Clock::now();
    const pid_t pid = start(command, true);
    Window window = 0;
    const double ms = waitFor(
        x, t0,
        [&] {
            if (!window) {
                if (auto found = x.windowOf(pid))
                    window = *found;
                else
                    return false;
                // Watched before it is read: a frame drawn in between is reported.
                x.watch(window);
            }
            const auto pixels = x.pixels(window);
            return !pixels.empty() && !uniform(pixels);
        },
        "the first frame");
    return {pid, window, ms};
}

double timedRun(const std::vector<std::string>& command) {
    const auto t0 = Clock::now();
    const pid_t pid = start(command, false);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("command failed: " + command[0]);
    return msSince(t0);
}

// Time from an input to the last change of the window's pixels: the answer is complete only
// when the window stops changing (a list may paint its rows, then its scroll bar).
double toRepaint(XServer& x, Window window, const std::function<void()>& input, const char* what) {
    const auto last = x.pixels(window);
    x.waitForChange(Clock::now()); // what was drawn before the input is no answer to it
    const auto t0 = Clock::now();
    input();
    std::vector<unsigned long> changed;
    waitFor(
        x, t0, [&] { return (changed = x.pixels(window)) != last; }, what);
    const auto changedAt = quietAfter(x, window, std::move(changed), Clock::now(), 300, 20000);
    return std::chrono::duration<double, std::milli>(changedAt - t0).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        fail("usage: window_timing PROGRAM EMPTY_WINDOW OUT.json [LINES] [RUNS] [mixed|ascii]");
    const fs::path program = fs::absolute(argv[1]);
    const fs::path emptyWindow = fs::absolute(argv[2]);
    const std::string out = argv[3];
    const int lines = argc > 4 ? std::atoi(argv[4]) : 100000;
    const int runs = argc > 5 ? std::atoi(argv[5]) : 5;
    const std::string names = argc > 6 ? argv[6] : "mixed";
    // Further letters and BackSpaces typed into the whole list in each run, past the first.
    const int repeats = 3;
    if (names != "mixed" && names != "ascii")
        fail("names must be mixed or ascii");

    // The program finds its own files beside itself: it gets a folder of its own.
    char pattern[] = "/tmp/window_timing.XXXXXX";
    if (!mkdtemp(pattern))
        fail("mkdtemp");
    const fs::path work = pattern;
    const fs::path folder = work / "program";
    const fs::path root = work / "root";
    fs::create_directories(folder);
    fs::create_directories(root / "ORQ_DADOS");
    fs::copy_file(program, folder / "ORQDados");
    writeCatalogue(root / "ORQDados.csv", lines, names == "mixed");
    const std::vector<std::string> command{(folder / "ORQDados").string(), root.string()};

    XServer x;
    std::map<std::string, std::vector<double>> figures;
    for (int run = 0; run < runs; ++run) {
        // The floors first: reading the catalogue and a Qt window that shows one line box, then
        // a letter typed into that box to its repaint (one frame of the toolkit).
        const double cat =
            timedRun({"/bin/sh", "-c", "cat \"$0\" >/dev/null", (root / "ORQDados.csv").string()});
        const Started empty = startToFirstFrame(x, {emptyWindow.string()});
        settle(x, empty.window);
        x.moveTo(empty.window, 100, 100);
        figures["frameFloor"].push_back(toRepaint(
            x, empty.window, [&] { x.type('s'); }, "the empty window's letter"));
        const long emptyPeak = peakKiB(empty.pid);
        stop(empty.pid);
        figures["floor"].push_back(cat + empty.ms);
        figures["memoryFloor"].push_back(emptyPeak / 1024.0);

        const Started window = startToFirstFrame(x, command);
        figures["start"].push_back(window.ms);
        settle(x, window.window);
        // The "Nome" header: the list starts below the root box and the filter box.
        figures["nome"].push_back(toRepaint(
            x, window.window, [&] { x.click(window.window, 60, 88); }, "the list sorted by name"));
        // Keys go to the window under the pointer (no window manager): the filter box has the
        // focus from start-up on. "s" and "sp" keep nearly every line.
        x.moveTo(window.window, 300, 300);
        // One letter's repaint moves by several milliseconds from one try to the next on a
        // loaded machine: the letters and BackSpace are typed again, so each run gives several.
        for (int pass = 0; pass <= repeats; ++pass) {
            figures["key1"].push_back(toRepaint(
                x, window.window, [&] { x.type('s'); }, "the first letter"));
            figures["key2"].push_back(toRepaint(
                x, window.window, [&] { x.type('p'); }, "the second letter"));
            x.press("BackSpace");
            settle(x, window.window);
            figures["back"].push_back(toRepaint(
                x, window.window, [&] { x.press("BackSpace"); }, "the whole list back"));
        }
        // The "Data/Hora" header, then a letter. "Nome" stretches to fill the window, so the
        // header is found from the right edge: the scroll bar, "Tamanho" as wide as its
        // sizes ("89999,99", about 135 pixels) and half of "Data/Hora" (about 140).
        const int dateHeader = x.width(window.window) - 225;
        figures["data"].push_back(toRepaint(
            x, window.window, [&] { x.click(window.window, dateHeader, 88); },
            "the list sorted by date"));
        x.moveTo(window.window, 300, 300);
        for (int pass = 0; pass <= repeats; ++pass) {
            if (pass > 0) {
                x.press("BackSpace");
                settle(x, window.window);
            }
            figures["dataKey"].push_back(toRepaint(
                x, window.window, [&] { x.type('s'); }, "the letter after the date sort"));
        }
        figures["memory"].push_back(peakKiB(window.pid) / 1024.0);
        const int windowWidth = x.width(window.window);
        const int windowHeight = x.height(window.window);
        stop(window.pid);

        // The toolkit's own list of as many rows, in a window of the program's size: a letter
        // that refills it, and its peak memory.
        const Started list =
            startToFirstFrame(x, {emptyWindow.string(), "--list", std::to_string(lines),
                                  std::to_string(windowWidth), std::to_string(windowHeight)});
        figures["listStart"].push_back(list.ms);
        settle(x, list.window);
        x.moveTo(list.window, 300, 300);
        // Every change of its text refills it: as many letters as the program's list is given.
        for (int letter = 0; letter <= repeats; ++letter) {
            figures["listFloor"].push_back(toRepaint(
                x, list.window, [&] { x.type('s'); }, "the bare list's letter"));
            figures["listFloor"].push_back(toRepaint(
                x, list.window, [&] { x.press("BackSpace"); }, "the bare list's BackSpace"));
        }
        figures["listMemoryFloor"].push_back(peakKiB(list.pid) / 1024.0);
        stop(list.pid);
    }
    fs::remove_all(work);

    // Every figure beside its floor: the name with "Floor" and the same arguments.
    const std::string args = "/lines:" + std::to_string(lines) + "/names:" + names;
    const std::vector<std::tuple<std::string, std::string, std::string, const char*>> rows{
        {"BM_StartToFirstFrame", "start", "floor", "ms"},
        {"BM_HeaderClickRepaint", "nome", "frameFloor", "ms"},
        {"BM_KeystrokeRepaint", "key1", "frameFloor", "ms"},
        {"BM_SecondKeystrokeRepaint", "key2", "frameFloor", "ms"},
        {"BM_BackSpaceRepaint", "back", "frameFloor", "ms"},
        {"BM_DateHeaderClickRepaint", "data", "frameFloor", "ms"},
        {"BM_DateSortedKeystrokeRepaint", "dataKey", "frameFloor", "ms"},
        {"BM_PeakMemory", "memory", "memoryFloor", "MB"},
        // What the toolkit's own list of as many rows costs: the part of a keystroke and of the
        // memory that any program showing them in a QTreeView pays.
        // How far the toolkit's own list of as many rows, at the program's size, starts from
        // the empty window: the part of the program's start a list of that size costs anyway.
        {"BM_ToolkitListStartToFirstFrame", "listStart", "floor", "ms"},
        {"BM_ToolkitListKeystrokeRepaint", "listFloor", "frameFloor", "ms"},
        {"BM_ToolkitListPeakMemory", "listMemoryFloor", "memoryFloor", "MB"},
    };
    std::ostringstream json;
    json << "{\"context\": {\"runs\": " << runs << "}, \"benchmarks\": [\n";
    bool first = true;
    for (const auto& [name, key, floorKey, unit] : rows) {
        for (const auto& [suffix, figure] : {std::pair{"", key}, std::pair{"Floor", floorKey}}) {
            json << (first ? "" : ",\n") << "  {\"name\": \"" << name << suffix << args
                 << "\", \"run_type\": \"iteration\", \"real_time\": " << median(figures[figure])
                 << ", \"time_unit\": \"ms\", \"unit\": \"" << unit << "\", \"min\": "
                 << *std::min_element(figures[figure].begin(), figures[figure].end())
                 << ", \"max\": "
                 << *std::max_element(figures[figure].begin(), figures[figure].end()) << "}";
            first = false;
        }
    }
    json << "\n]}\n";
    std::ofstream(out) << json.str();
    std::fputs(json.str().c_str(), stdout);
    return 0;
}

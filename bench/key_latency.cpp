// Key-to-screen latency as a player meets it: a small X client starts the
// program, waits for its title page, then presses a key through XTest and
// reads a small box of the screen (through the root window: what is shown)
// until it changes, many times over.
//   key_latency [--presses N] [--key KEYSYM] [--box X Y W H] -- PROGRAM [ARGS...]
// The box is in the 640x480 window's pixels (default: the difficulty name
// on the title page, which Right moves on). Each press waits a varied time
// after the previous change, so presses fall at every phase of the frame.
// Prints one line of key=value pairs (milliseconds). Needs DISPLAY.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int ignoreXError(Display*, XErrorEvent*) { return 0; }

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void sleepMs(double ms) {
  if (ms <= 0) return;
  timespec t{static_cast<time_t>(ms / 1e3),
             static_cast<long>((ms - static_cast<double>(static_cast<long>(ms / 1e3)) * 1e3) * 1e6)};
  nanosleep(&t, nullptr);
}

// The box's pixels as shown on the screen; empty when it cannot be read.
std::vector<unsigned long> readBox(Display* display, Window root, Window window, int x, int y, int w, int h) {
  std::vector<unsigned long> pixels;
  int rootX = 0, rootY = 0;
  Window child = 0;
  if (XTranslateCoordinates(display, window, root, x, y, &rootX, &rootY, &child) == 0) return pixels;
  XImage* image = XGetImage(display, root, rootX, rootY, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<std::size_t>(w * h));
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) pixels.push_back(XGetPixel(image, column, row) & 0xFFFFFFu);
  }
  XDestroyImage(image);
  return pixels;
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const double at = p * static_cast<double>(values.size() - 1);
  const std::size_t low = static_cast<std::size_t>(at);
  const std::size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

}  // namespace

int main(int argc, char** argv) {
  int presses = 60;
  std::string key = "Right";
  int boxX = 290, boxY = 130, boxW = 56, boxH = 16;
  int first = 1;
  while (first < argc && std::strcmp(argv[first], "--") != 0) {
    if (std::strcmp(argv[first], "--presses") == 0 && first + 1 < argc) {
      presses = std::atoi(argv[first + 1]);
      first += 2;
    } else if (std::strcmp(argv[first], "--key") == 0 && first + 1 < argc) {
      key = argv[first + 1];
      first += 2;
    } else if (std::strcmp(argv[first], "--box") == 0 && first + 4 < argc) {
      boxX = std::atoi(argv[first + 1]);
      boxY = std::atoi(argv[first + 2]);
      boxW = std::atoi(argv[first + 3]);
      boxH = std::atoi(argv[first + 4]);
      first += 5;
    } else {
      break;
    }
  }
  if (first + 1 >= argc || std::strcmp(argv[first], "--") != 0 || presses < 1) {
    std::fprintf(stderr, "usage: key_latency [--presses N] [--key KEYSYM] [--box X Y W H] -- PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (display == nullptr || !XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
    std::fprintf(stderr, "key_latency: no X display with XTest\n");
    return 1;
  }
  XSetErrorHandler(ignoreXError);
  const Window root = DefaultRootWindow(display);
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key.c_str()));
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[first + 1], argv + first + 1);
    std::perror("key_latency: exec");
    _exit(127);
  }
  // The window: the last one of at least 640x480 mapped, shown once its
  // centre is no longer black.
  Window window = 0;
  const double start = nowMs();
  bool shown = false;
  while (!shown && nowMs() - start < 30000) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      XWindowAttributes attributes;
      if (event.type == MapNotify && XGetWindowAttributes(display, event.xmap.window, &attributes) != 0 &&
          attributes.width >= 640 && attributes.height >= 480) {
        window = event.xmap.window;
      }
    }
    if (window != 0) {
      const std::vector<unsigned long> centre = readBox(display, root, window, 320, 240, 1, 1);
      shown = !centre.empty() && centre[0] != 0;
    }
    if (!shown) sleepMs(1);
  }
  std::vector<double> latencies;
  int missed = 0;
  if (shown) {
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    sleepMs(1500);  // the title page settles
    std::uint32_t phase = 12345;
    for (int i = 0; i < presses; ++i) {
      const std::vector<unsigned long> before = readBox(display, root, window, boxX, boxY, boxW, boxH);
      phase = phase * 1103515245u + 12345u;
      sleepMs(static_cast<double>((phase >> 16) % 1700) / 100.0);  // 0 to 17 ms: any phase of the frame
      const double pressed = nowMs();
      XTestFakeKeyEvent(display, code, True, CurrentTime);
      XFlush(display);
      bool changed = false;
      while (!changed && nowMs() - pressed < 1000) {
        changed = readBox(display, root, window, boxX, boxY, boxW, boxH) != before;
      }
      const double seen = nowMs();
      XTestFakeKeyEvent(display, code, False, CurrentTime);
      XFlush(display);
      if (changed) {
        latencies.push_back(seen - pressed);
      } else {
        ++missed;
      }
      sleepMs(120);  // the release is seen before the next press
    }
  }
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i) sleepMs(100);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  XCloseDisplay(display);
  if (latencies.empty()) {
    std::fprintf(stderr, "key_latency: no change seen (shown=%d)\n", shown ? 1 : 0);
    return 1;
  }
  std::printf(
      "presses=%zu missed=%d latency_median_ms=%.2f latency_p95_ms=%.2f latency_min_ms=%.2f latency_max_ms=%.2f\n",
      latencies.size(), missed, percentile(latencies, 0.5), percentile(latencies, 0.95),
      *std::min_element(latencies.begin(), latencies.end()),
      *std::max_element(latencies.begin(), latencies.end()));
  return 0;
}

// Watches a program start from outside, as a user would see it: a small X
// client that starts the program, waits for its window (640x480 or larger)
// to be mapped and for the window's centre pixel to stop being black (the first presented
// frame), then optionally measures the program's CPU use over a window of
// time, ends it with SIGTERM and reports its peak memory and CPU from wait4.
//   startup_watch [--hold S] [--cpu-after S] [--cpu-for S] -- PROGRAM [ARGS...]
// Prints one line of key=value pairs. Needs DISPLAY (run under Xvfb).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A window can go away or be unmapped between its map and a read of its
// pixels; such a read just fails and is tried again.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

double nowSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// User + system CPU seconds of every thread of the process so far.
double processCpu(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;  // state .. cmajflt
  unsigned long long user = 0, system = 0;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void sleepSeconds(double s) {
  if (s <= 0) return;
  timespec t{static_cast<time_t>(s), static_cast<long>((s - static_cast<double>(static_cast<time_t>(s))) * 1e9)};
  nanosleep(&t, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  double hold = 3, cpuAfter = 2, cpuFor = 0;
  int first = 1;
  for (; first < argc && std::strcmp(argv[first], "--") != 0; first += 2) {
    if (first + 1 >= argc) return 2;
    const double value = std::atof(argv[first + 1]);
    if (std::strcmp(argv[first], "--hold") == 0)
      hold = value;
    else if (std::strcmp(argv[first], "--cpu-after") == 0)
      cpuAfter = value;
    else if (std::strcmp(argv[first], "--cpu-for") == 0)
      cpuFor = value;
    else
      return 2;
  }
  if (first + 1 >= argc) {
    std::fprintf(stderr, "usage: startup_watch [--hold S] [--cpu-after S] [--cpu-for S] -- PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "startup_watch: no X display\n");
    return 1;
  }
  XSetErrorHandler(ignoreXError);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double start = nowSeconds();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[first + 1], argv + first + 1);
    std::perror("startup_watch: exec");
    _exit(127);
  }
  Window window = 0;
  int centreX = 320, centreY = 240;
  double mapped = -1, firstFrame = -1;
  int status = 0;
  bool exited = false;
  while (firstFrame < 0 && nowSeconds() - start < 30) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      break;
    }
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      // SDL may replace its first window (an OpenGL renderer wants another
      // visual): the window watched is the last one mapped.
      if ((event.type == UnmapNotify && event.xunmap.window == window) ||
          (event.type == DestroyNotify && event.xdestroywindow.window == window)) {
        window = 0;
      }
      if (event.type == MapNotify) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, event.xmap.window, &attributes) != 0 && attributes.width >= 640 &&
            attributes.height >= 480) {
          window = event.xmap.window;
          centreX = attributes.width / 2;
          centreY = attributes.height / 2;
          if (mapped < 0) mapped = nowSeconds() - start;
        }
      }
    }
    if (window != 0) {
      // Read through the root window: what is on the screen there.
      int x = 0, y = 0;
      Window child = 0;
      XImage* image = nullptr;
      if (XTranslateCoordinates(display, window, root, centreX, centreY, &x, &y, &child) != 0) {
        image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
      }
      if (image != nullptr) {
        if ((XGetPixel(image, 0, 0) & 0xFFFFFFu) != 0) firstFrame = nowSeconds() - start;
        XDestroyImage(image);
      }
    }
    if (firstFrame < 0) sleepSeconds(0.001);
  }
  double cpuShare = -1;
  if (!exited && firstFrame >= 0) {
    double waited = 0;
    if (cpuFor > 0) {
      sleepSeconds(cpuAfter);
      const double c0 = processCpu(pid), w0 = nowSeconds();
      sleepSeconds(cpuFor);
      const double c1 = processCpu(pid), w1 = nowSeconds();
      cpuShare = (c1 - c0) / (w1 - w0);
      waited = cpuAfter + cpuFor;
    }
    sleepSeconds(hold - waited);
  }
  rusage usage{};
  if (!exited) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 50 && wait4(pid, &status, WNOHANG, &usage) == 0; ++i) sleepSeconds(0.1);
    if (wait4(pid, &status, WNOHANG, &usage) == 0) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
    }
  } else {
    getrusage(RUSAGE_CHILDREN, &usage);
  }
  std::printf("mapped_ms=%.1f first_frame_ms=%.1f cpu_share=%.4f max_rss_kib=%ld user_s=%.2f sys_s=%.2f exit=%d\n",
              mapped * 1e3, firstFrame * 1e3, cpuShare, usage.ru_maxrss,
              static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6,
              static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6,
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  XCloseDisplay(display);
  return firstFrame >= 0 ? 0 : 1;
}

// xprobe.cpp - what the window tests ask of the X display that xdotool does
// not answer: pixel colours on the root window, the desktop's close request,
// covering a window so it must repaint, and whether the pointer is hidden.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

int usage() {
  fprintf(stderr,
          "usage: xprobe pixel X Y ...      colours (RRGGBB) of root pixels\n"
          "       xprobe close WINDOW       send the desktop's close request\n"
          "       xprobe cover X Y W H      map a grey window there, then unmap it\n"
          "       xprobe cursor             'hidden' or 'shown': the pointer's image\n");
  return 2;
}

// The colour of each (x, y) pair named on the command line, one per line.
int pixels(Display *d, int argc, char **argv) {
  if (argc < 2 || argc % 2) return usage();
  Window root = DefaultRootWindow(d);
  for (int i = 0; i < argc; i += 2) {
    int x = atoi(argv[i]), y = atoi(argv[i + 1]);
    XImage *img = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) {
      fprintf(stderr, "xprobe: no pixel at %d %d\n", x, y);
      return 1;
    }
    unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    XColor c;
    c.pixel = p;
    XQueryColor(d, DefaultColormap(d, DefaultScreen(d)), &c);
    printf("%02X%02X%02X\n", c.red >> 8, c.green >> 8, c.blue >> 8);
  }
  return 0;
}

// What a window manager sends when the user clicks the close button.
int closewin(Display *d, const char *id) {
  Window w = (Window)strtoul(id, nullptr, 0);
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
  return 0;
}

// A grey window over the area for a moment: what it covered is left to its
// owner to paint again when it goes (the display keeps no copy).
int cover(Display *d, int x, int y, int w, int h) {
  XSetWindowAttributes a;
  a.override_redirect = True;
  a.background_pixel = 0x808080;
  Window c = XCreateWindow(d, DefaultRootWindow(d), x, y, (unsigned)w, (unsigned)h, 0,
                           CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(d, c);
  XSync(d, False);
  timespec pause = {0, 300 * 1000 * 1000};
  nanosleep(&pause, nullptr);
  XDestroyWindow(d, c);
  XSync(d, False);
  return 0;
}

// A hidden pointer is an image with no visible dot.
int cursor(Display *d) {
  int ev, err;
  if (!XFixesQueryExtension(d, &ev, &err)) {
    fprintf(stderr, "xprobe: no XFIXES on this display\n");
    return 1;
  }
  XFixesCursorImage *img = XFixesGetCursorImage(d);
  if (!img) return 1;
  bool seen = false;
  for (int i = 0; i < img->width * img->height; ++i)
    if ((img->pixels[i] >> 24) & 0xff) seen = true;
  XFree(img);
  puts(seen ? "shown" : "hidden");
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  Display *d = XOpenDisplay(nullptr);
  if (!d) {
    fprintf(stderr, "xprobe: cannot open display %s\n", XDisplayName(nullptr));
    return 1;
  }
  int rc;
  if (strcmp(argv[1], "pixel") == 0) rc = pixels(d, argc - 2, argv + 2);
  else if (strcmp(argv[1], "close") == 0 && argc == 3) rc = closewin(d, argv[2]);
  else if (strcmp(argv[1], "cover") == 0 && argc == 6)
    rc = cover(d, atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
  else if (strcmp(argv[1], "cursor") == 0 && argc == 2) rc = cursor(d);
  else rc = usage();
  XCloseDisplay(d);
  return rc;
}

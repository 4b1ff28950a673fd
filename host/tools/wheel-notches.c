/* Turns the mouse wheel the way a hand does: the pointer moved to a point of
 * the screen, then one button 4 (up) or 5 (down) click per notch, through the
 * XTEST extension, so the program gets real X input events.
 *   wheel-notches X Y COUNT up|down
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

int main(int argc, char **argv) {
  if (argc != 5 || (strcmp(argv[4], "up") != 0 && strcmp(argv[4], "down") != 0)) {
    fprintf(stderr, "usage: wheel-notches X Y COUNT up|down\n");
    return 2;
  }
  Display *display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "wheel-notches: cannot open display\n");
    return 2;
  }
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    fprintf(stderr, "wheel-notches: the display has no XTEST\n");
    return 2;
  }
  unsigned int button = strcmp(argv[4], "up") == 0 ? 4 : 5;
  XTestFakeMotionEvent(display, -1, atoi(argv[1]), atoi(argv[2]), CurrentTime);
  XSync(display, False);
  for (int i = 0, count = atoi(argv[3]); i < count; i++) {
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
    /* Apart in time, as notches are: GTK would otherwise take them as one scroll. */
    usleep(40 * 1000);
  }
  XCloseDisplay(display);
  return 0;
}

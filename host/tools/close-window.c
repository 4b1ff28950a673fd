/* Closes top-level windows the way a window manager does: a WM_PROTOCOLS
 * client message carrying WM_DELETE_WINDOW. Destroying the X window instead
 * would kill the program with an X error rather than let it exit normally.
 *   close-window TITLE      exit status 0 when a window titled TITLE was asked to close
 * A title ending in " TITLE" also counts: the program's window reads "NAME — Tabrix" while a file is shown.
 */
#include <stdio.h>
#include <string.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

static int has_title(Display *display, Window window, const char *title) {
  XTextProperty name;
  int match = 0;
  if (XGetWMName(display, window, &name) && name.value) {
    const char *text = (const char *)name.value;
    size_t length = strlen(text), wanted = strlen(title);
    match = strcmp(text, title) == 0 ||
            (length > wanted && strcmp(text + length - wanted, title) == 0 && text[length - wanted - 1] == ' ');
    XFree(name.value);
  }
  return match;
}

static int accepts_delete(Display *display, Window window, Atom wm_delete) {
  Atom *protocols = NULL;
  int count = 0, found = 0;
  if (XGetWMProtocols(display, window, &protocols, &count)) {
    for (int i = 0; i < count; i++) found |= protocols[i] == wm_delete;
    XFree(protocols);
  }
  return found;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: close-window TITLE\n");
    return 2;
  }
  Display *display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "close-window: cannot open display\n");
    return 2;
  }
  Atom wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Window root = DefaultRootWindow(display), parent, *children = NULL;
  unsigned int count = 0;
  int sent = 0;
  /* Without a window manager the program's windows are the root's children. */
  if (XQueryTree(display, root, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; i++) {
      if (!has_title(display, children[i], argv[1]) || !accepts_delete(display, children[i], wm_delete)) continue;
      XEvent event;
      memset(&event, 0, sizeof event);
      event.xclient.type = ClientMessage;
      event.xclient.window = children[i];
      event.xclient.message_type = wm_protocols;
      event.xclient.format = 32;
      event.xclient.data.l[0] = (long)wm_delete;
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, children[i], False, NoEventMask, &event);
      sent++;
    }
    XFree(children);
  }
  XSync(display, False);
  XCloseDisplay(display);
  if (!sent) fprintf(stderr, "close-window: no window titled \"%s\"\n", argv[1]);
  return sent ? 0 : 1;
}

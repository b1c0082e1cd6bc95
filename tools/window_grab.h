// Finding a program's top-level X window by its process id, and reading the
// window's pixels back as 8-bit RGB rows, top row first. Used by the
// screenshot tool and by tests that look at what the running engine shows.
// Header-only, Xlib only.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>

#include <vector>

// Xlib's default handler ends the process on a protocol error; a window may
// vanish between two requests.
inline int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// The child of the root window whose _NET_WM_PID is `pid` (the engine's
// window library sets it); 0 when there is none yet.
inline Window find_window_of(Display* d, pid_t pid) {
    Atom net_wm_pid = XInternAtom(d, "_NET_WM_PID", False);
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent_return, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, children[i], net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data && items == 1 && format == 32 &&
            static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
            found = children[i];
        if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
}

// A picture of a window: width x height RGB triples, top row first.
struct WindowPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    // The colour at (x, y) counted from the bottom-left corner, as the
    // engine counts; {-1, -1, -1} outside the picture.
    void at(int x, int y, int out[3]) const {
        int row = height - 1 - y;
        if (x < 0 || x >= width || row < 0 || row >= height) {
            out[0] = out[1] = out[2] = -1;
            return;
        }
        const unsigned char* p = &rgb[(size_t(row) * size_t(width) + size_t(x)) * 3];
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
    }
};

namespace window_grab_detail {
// Shift and width of a channel mask, to scale any TrueColor depth to 8 bits.
inline void mask_shape(unsigned long mask, int* shift, int* bits) {
    *shift = 0;
    *bits = 0;
    if (!mask) return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++*shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++*bits;
    }
}
inline unsigned char channel(unsigned long pixel, int shift, int bits) {
    if (bits == 0) return 0;
    unsigned long v = (pixel >> shift) & ((1ul << bits) - 1);
    return static_cast<unsigned char>(v * 255 / ((1ul << bits) - 1));
}
}  // namespace window_grab_detail

// Reads the whole window; false when the window cannot be read.
inline bool grab_window(Display* d, Window w, WindowPicture* out) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, w, &attributes)) return false;
    XImage* image =
        XGetImage(d, w, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) return false;
    using namespace window_grab_detail;
    int rs, rb, gs, gb, bs, bb;
    mask_shape(image->red_mask, &rs, &rb);
    mask_shape(image->green_mask, &gs, &gb);
    mask_shape(image->blue_mask, &bs, &bb);
    out->width = attributes.width;
    out->height = attributes.height;
    out->rgb.resize(size_t(out->width) * size_t(out->height) * 3);
    size_t i = 0;
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            out->rgb[i++] = channel(pixel, rs, rb);
            out->rgb[i++] = channel(pixel, gs, gb);
            out->rgb[i++] = channel(pixel, bs, bb);
        }
    XDestroyImage(image);
    return true;
}

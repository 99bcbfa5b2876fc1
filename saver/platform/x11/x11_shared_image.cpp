#include "platform/x11/x11_shared_image.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstddef>

#include "platform/x11/x11_errors.h"

namespace sszek::platform::x11 {

SharedImage::SharedImage(Display* display, Visual* visual, int depth, int width, int rows) : display_(display) {
    // Asked first, quietly: the calls below print a line to stderr on a
    // server without the extension.
    if (!XShmQueryExtension(display)) return;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(display, &major, &minor, &pixmaps)) return;
    image_ = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &info_,
                             static_cast<unsigned>(width), static_cast<unsigned>(rows));
    if (!image_) return;
    info_.shmid = ::shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * rows, IPC_CREAT | 0600);
    if (info_.shmid < 0) return;
    info_.shmaddr = image_->data = static_cast<char*>(::shmat(info_.shmid, nullptr, 0));
    // Marked for removal at once: the segment goes when both sides let go,
    // whatever happens to us.
    ::shmctl(info_.shmid, IPC_RMID, nullptr);
    if (info_.shmaddr == reinterpret_cast<char*>(-1)) {
        info_.shmaddr = image_->data = nullptr;
        return;
    }
    info_.readOnly = False;
    ErrorTrap trap(display);
    XShmAttach(display, &info_);
    attached_ = !trap.failed();
}

SharedImage::~SharedImage() {
    if (attached_) {
        XShmDetach(display_, &info_);
        XSync(display_, False);
    }
    if (info_.shmaddr) ::shmdt(info_.shmaddr);
    if (image_) {
        image_->data = nullptr;  // not Xlib's to free
        XDestroyImage(image_);
    }
}

}  // namespace sszek::platform::x11

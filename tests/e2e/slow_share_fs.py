#!/usr/bin/python3
"""A read-only mirror of a folder in which every read waits: a network share that answers slowly
("slow-*" files, 3 s per read) or never ("never-*" files, a read waits until unmounted). Listing
the folder and reading a file's attributes stay quick, as on a share whose server is busy.

usage: slow_share_fs.py SOURCE_DIR MOUNT_POINT  (runs in the foreground until unmounted)
Needs Debian's fuse3 and python3-fusepy (the module is named fusepy there)."""
import errno
import os
import sys
import threading
import time

try:
    from fusepy import FUSE, FuseOSError, Operations
except ImportError:  # the module's name elsewhere
    from fuse import FUSE, FuseOSError, Operations

SLOW_READ_SECONDS = 3.0
unmounting = threading.Event()


class SlowMirror(Operations):
    def __init__(self, source):
        self.source = source

    def _path(self, path):
        return os.path.join(self.source, path.lstrip("/"))

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self._path(path))
        except OSError as e:
            raise FuseOSError(e.errno)
        keys = ("st_mode", "st_size", "st_nlink", "st_uid", "st_gid", "st_atime", "st_mtime", "st_ctime")
        return {k: getattr(st, k) for k in keys}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return os.open(self._path(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        name = os.path.basename(path)
        if name.startswith("never-"):
            unmounting.wait()  # a server that never answers
            raise FuseOSError(errno.EIO)
        if name.startswith("slow-"):
            time.sleep(SLOW_READ_SECONDS)
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)
        return 0

    def destroy(self, path):
        unmounting.set()


if __name__ == "__main__":
    FUSE(SlowMirror(sys.argv[1]), sys.argv[2], foreground=True, ro=True, allow_other=False,
         direct_io=True, nothreads=False)

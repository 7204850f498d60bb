/* A file system in user space that passes everything through to a folder
 * and writes down, in order, each step a power cut may undo: a name made,
 * renamed or removed, a file's bytes written or its length set, and each
 * flush of a file or of a folder. A program saves on it as on any disk;
 * the record is then read by power_cut_check.
 *
 * Usage: power_cut_fs FOLDER RECORD MOUNTPOINT [fuse options]
 *
 * The files already in FOLDER when it mounts are recorded first, as made,
 * written and flushed, with their folders: what the disk held safely.
 * A file made under a name that starts with "said-" is recorded as a mark
 * instead: the saving program makes one when the save has answered
 * success. Lines are tab-separated; a write's bytes are in hex. */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

static const char* backing;
static FILE* record;

static void Real(const char* path, char (*real)[PATH_MAX])
{
    snprintf(*real, sizeof *real, "%s%s", backing, path);
}

static unsigned long long InodeOfFd(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? (unsigned long long)st.st_ino : 0;
}

static unsigned long long InodeOfPath(const char* path)
{
    char real[PATH_MAX];
    struct stat st;
    Real(path, &real);
    return lstat(real, &st) == 0 ? (unsigned long long)st.st_ino : 0;
}

static void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void Note(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vfprintf(record, format, arguments);
    va_end(arguments);
    fflush(record);
}

static void NoteWrite(unsigned long long inode, off_t offset, const char* bytes, size_t length)
{
    fprintf(record, "write\t%llu\t%lld\t", inode, (long long)offset);
    for (size_t i = 0; i < length; ++i)
        fprintf(record, "%02x", (unsigned char)bytes[i]);
    Note("\n");
}

static int IsMark(const char* path)
{
    const char* name = strrchr(path, '/');
    return strncmp(name ? name + 1 : path, "said-", 5) == 0;
}

/* The folder's files as the disk holds them safely: made, written whole
 * and flushed, each folder flushed after them. */
static void NoteWhatIsThere(const char* path)
{
    char real[PATH_MAX];
    Real(path, &real);
    DIR* folder = opendir(real);
    if (!folder)
        return;
    struct dirent* entry;
    while ((entry = readdir(folder))) {
        if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, ".."))
            continue;
        char inner[PATH_MAX], innerReal[PATH_MAX];
        snprintf(inner, sizeof inner, "%s/%s", strcmp(path, "/") ? path : "", entry->d_name);
        Real(inner, &innerReal);
        struct stat st;
        if (lstat(innerReal, &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            Note("mkdir\t%llu\t%s\n", (unsigned long long)st.st_ino, inner);
            NoteWhatIsThere(inner);
            continue;
        }
        Note("create\t%llu\t%s\n", (unsigned long long)st.st_ino, inner);
        int fd = open(innerReal, O_RDONLY | O_NOFOLLOW);
        if (fd < 0)
            continue;
        char piece[65536];
        off_t at = 0;
        ssize_t got;
        while ((got = read(fd, piece, sizeof piece)) > 0) {
            NoteWrite(st.st_ino, at, piece, (size_t)got);
            at += got;
        }
        close(fd);
        Note("fsync\t%llu\n", (unsigned long long)st.st_ino);
    }
    closedir(folder);
    Note("fsyncdir\t%s\n", path);
}

static void* Init(struct fuse_conn_info* connection, struct fuse_config* config)
{
    (void)connection;
    /* The backing files' own numbers, no caching of what the program
     * changes, and a name removed while open is removed at once. */
    config->use_ino = 1;
    config->hard_remove = 1;
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    NoteWhatIsThere("/");
    Note("ready\n");
    return NULL;
}

static int GetAttr(const char* path, struct stat* st, struct fuse_file_info* file)
{
    char real[PATH_MAX];
    Real(path, &real);
    int result = file ? fstat((int)file->fh, st) : lstat(real, st);
    return result == 0 ? 0 : -errno;
}

static int Access(const char* path, int mask)
{
    char real[PATH_MAX];
    Real(path, &real);
    return access(real, mask) == 0 ? 0 : -errno;
}

static int ReadLink(const char* path, char* buffer, size_t size)
{
    char real[PATH_MAX];
    Real(path, &real);
    ssize_t length = readlink(real, buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}

static int OpenDir(const char* path, struct fuse_file_info* file)
{
    char real[PATH_MAX];
    Real(path, &real);
    DIR* folder = opendir(real);
    if (!folder)
        return -errno;
    file->fh = (uintptr_t)folder;
    return 0;
}

static int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* file,
                   enum fuse_readdir_flags flags)
{
    (void)path;
    (void)offset;
    (void)flags;
    DIR* folder = (DIR*)(uintptr_t)file->fh;
    rewinddir(folder);
    struct dirent* entry;
    while ((entry = readdir(folder))) {
        struct stat st = {0};
        st.st_ino = entry->d_ino;
        st.st_mode = (mode_t)(entry->d_type << 12);
        if (fill(buffer, entry->d_name, &st, 0, 0))
            break;
    }
    return 0;
}

static int ReleaseDir(const char* path, struct fuse_file_info* file)
{
    (void)path;
    closedir((DIR*)(uintptr_t)file->fh);
    return 0;
}

static int FsyncDir(const char* path, int dataOnly, struct fuse_file_info* file)
{
    (void)dataOnly;
    DIR* folder = (DIR*)(uintptr_t)file->fh;
    if (fsync(dirfd(folder)) != 0)
        return -errno;
    Note("fsyncdir\t%s\n", path);
    return 0;
}

static int MakeDir(const char* path, mode_t mode)
{
    char real[PATH_MAX];
    Real(path, &real);
    if (mkdir(real, mode) != 0)
        return -errno;
    Note("mkdir\t%llu\t%s\n", InodeOfPath(path), path);
    return 0;
}

static int Unlink(const char* path)
{
    char real[PATH_MAX];
    Real(path, &real);
    if (unlink(real) != 0)
        return -errno;
    Note("unlink\t%s\n", path);
    return 0;
}

static int RemoveDir(const char* path)
{
    char real[PATH_MAX];
    Real(path, &real);
    if (rmdir(real) != 0)
        return -errno;
    Note("unlink\t%s\n", path);
    return 0;
}

static int SymLink(const char* target, const char* path)
{
    char real[PATH_MAX];
    Real(path, &real);
    if (symlink(target, real) != 0)
        return -errno;
    Note("create\t%llu\t%s\n", InodeOfPath(path), path);
    return 0;
}

static int Rename(const char* from, const char* to, unsigned int flags)
{
    char realFrom[PATH_MAX], realTo[PATH_MAX];
    Real(from, &realFrom);
    Real(to, &realTo);
    unsigned long long inode = InodeOfPath(from);
    if (syscall(SYS_renameat2, AT_FDCWD, realFrom, AT_FDCWD, realTo, flags) != 0)
        return -errno;
    Note("rename\t%llu\t%s\t%s\n", inode, from, to);
    return 0;
}

static int Link(const char* from, const char* to)
{
    char realFrom[PATH_MAX], realTo[PATH_MAX];
    Real(from, &realFrom);
    Real(to, &realTo);
    if (link(realFrom, realTo) != 0)
        return -errno;
    Note("create\t%llu\t%s\n", InodeOfPath(to), to);
    return 0;
}

static int ChangeMode(const char* path, mode_t mode, struct fuse_file_info* file)
{
    char real[PATH_MAX];
    Real(path, &real);
    int result = file ? fchmod((int)file->fh, mode) : chmod(real, mode);
    return result == 0 ? 0 : -errno;
}

static int ChangeOwner(const char* path, uid_t user, gid_t group, struct fuse_file_info* file)
{
    char real[PATH_MAX];
    Real(path, &real);
    int result = file ? fchown((int)file->fh, user, group) : lchown(real, user, group);
    return result == 0 ? 0 : -errno;
}

static int Truncate(const char* path, off_t size, struct fuse_file_info* file)
{
    char real[PATH_MAX];
    Real(path, &real);
    int result = file ? ftruncate((int)file->fh, size) : truncate(real, size);
    if (result != 0)
        return -errno;
    Note("size\t%llu\t%lld\n", file ? InodeOfFd((int)file->fh) : InodeOfPath(path), (long long)size);
    return 0;
}

static int SetTimes(const char* path, const struct timespec times[2], struct fuse_file_info* file)
{
    char real[PATH_MAX];
    Real(path, &real);
    int result = file ? futimens((int)file->fh, times) : utimensat(AT_FDCWD, real, times, AT_SYMLINK_NOFOLLOW);
    return result == 0 ? 0 : -errno;
}

static int Create(const char* path, mode_t mode, struct fuse_file_info* file)
{
    char real[PATH_MAX];
    Real(path, &real);
    int fd = open(real, file->flags, mode);
    if (fd < 0)
        return -errno;
    file->fh = (uint64_t)fd;
    if (IsMark(path))
        Note("mark\t%s\n", path);
    else
        Note("create\t%llu\t%s\n", InodeOfFd(fd), path);
    return 0;
}

static int Open(const char* path, struct fuse_file_info* file)
{
    char real[PATH_MAX];
    Real(path, &real);
    int fd = open(real, file->flags);
    if (fd < 0)
        return -errno;
    file->fh = (uint64_t)fd;
    if (file->flags & O_TRUNC)
        Note("size\t%llu\t0\n", InodeOfFd(fd));
    return 0;
}

static int Read(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* file)
{
    (void)path;
    ssize_t got = pread((int)file->fh, buffer, size, offset);
    return got < 0 ? -errno : (int)got;
}

static int Write(const char* path, const char* bytes, size_t size, off_t offset, struct fuse_file_info* file)
{
    (void)path;
    ssize_t put = pwrite((int)file->fh, bytes, size, offset);
    if (put < 0)
        return -errno;
    NoteWrite(InodeOfFd((int)file->fh), offset, bytes, (size_t)put);
    return (int)put;
}

static int StatFs(const char* path, struct statvfs* st)
{
    char real[PATH_MAX];
    Real(path, &real);
    return statvfs(real, st) == 0 ? 0 : -errno;
}

static int Release(const char* path, struct fuse_file_info* file)
{
    (void)path;
    close((int)file->fh);
    return 0;
}

static int Fsync(const char* path, int dataOnly, struct fuse_file_info* file)
{
    (void)path;
    if ((dataOnly ? fdatasync((int)file->fh) : fsync((int)file->fh)) != 0)
        return -errno;
    Note("fsync\t%llu\n", InodeOfFd((int)file->fh));
    return 0;
}

static int Allocate(const char* path, int mode, off_t offset, off_t length, struct fuse_file_info* file)
{
    (void)path;
    if (fallocate((int)file->fh, mode, offset, length) != 0)
        return -errno;
    struct stat st;
    if (fstat((int)file->fh, &st) == 0)
        Note("size\t%llu\t%lld\n", (unsigned long long)st.st_ino, (long long)st.st_size);
    return 0;
}

static int SetXattr(const char* path, const char* name, const char* value, size_t size, int flags)
{
    char real[PATH_MAX];
    Real(path, &real);
    return lsetxattr(real, name, value, size, flags) == 0 ? 0 : -errno;
}

static int GetXattr(const char* path, const char* name, char* value, size_t size)
{
    char real[PATH_MAX];
    Real(path, &real);
    ssize_t length = lgetxattr(real, name, value, size);
    return length < 0 ? -errno : (int)length;
}

static int ListXattr(const char* path, char* list, size_t size)
{
    char real[PATH_MAX];
    Real(path, &real);
    ssize_t length = llistxattr(real, list, size);
    return length < 0 ? -errno : (int)length;
}

static int RemoveXattr(const char* path, const char* name)
{
    char real[PATH_MAX];
    Real(path, &real);
    return lremovexattr(real, name) == 0 ? 0 : -errno;
}

static const struct fuse_operations Operations = {
    .init = Init,
    .getattr = GetAttr,
    .access = Access,
    .readlink = ReadLink,
    .opendir = OpenDir,
    .readdir = ReadDir,
    .releasedir = ReleaseDir,
    .fsyncdir = FsyncDir,
    .mkdir = MakeDir,
    .unlink = Unlink,
    .rmdir = RemoveDir,
    .symlink = SymLink,
    .rename = Rename,
    .link = Link,
    .chmod = ChangeMode,
    .chown = ChangeOwner,
    .truncate = Truncate,
    .utimens = SetTimes,
    .create = Create,
    .open = Open,
    .read = Read,
    .write = Write,
    .statfs = StatFs,
    .release = Release,
    .fsync = Fsync,
    .fallocate = Allocate,
    .setxattr = SetXattr,
    .getxattr = GetXattr,
    .listxattr = ListXattr,
    .removexattr = RemoveXattr,
};

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: power_cut_fs FOLDER RECORD MOUNTPOINT [fuse options]\n");
        return 2;
    }
    static char folder[PATH_MAX];
    if (!realpath(argv[1], folder)) {
        perror(argv[1]);
        return 2;
    }
    backing = folder;
    record = fopen(argv[2], "w");
    if (!record) {
        perror(argv[2]);
        return 2;
    }
    /* The mount point and fuse's own options, in the foreground, one
     * request at a time so that the record keeps their order. */
    char* arguments[argc + 2];
    int count = 0;
    arguments[count++] = argv[0];
    arguments[count++] = "-f";
    arguments[count++] = "-s";
    for (int i = 3; i < argc; ++i)
        arguments[count++] = argv[i];
    arguments[count] = NULL;
    int result = fuse_main(count, arguments, &Operations, NULL);
    fclose(record);
    return result;
}

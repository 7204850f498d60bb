/* Loaded into the wineserver, which makes every create, rename and delete
 * of the Windows programs it serves: counts those under one folder and kills
 * the server, and with it every program it serves, at the Nth, before it is
 * made. As if the system died at that step.
 *   SCRIVET_CRASH_FOLDER  the folder's Linux path
 *   SCRIVET_CRASH_AT      the step to die at; 0 only counts
 *   SCRIVET_CRASH_LOG     a file that gets one line a step, and "killed"
 *                         before the kill */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int steps;

static void step(const char *what, const char *path)
{
    const char *folder = getenv("SCRIVET_CRASH_FOLDER");
    const char *log = getenv("SCRIVET_CRASH_LOG");
    const char *at = getenv("SCRIVET_CRASH_AT");
    if (!folder || !*folder || !path || !strstr(path, folder))
        return;
    ++steps;
    int dies = at && atoi(at) == steps;
    if (log) {
        FILE *out = fopen(log, "a");
        if (out) {
            if (dies)
                fputs("killed\n", out);
            else
                fprintf(out, "%d %s %s\n", steps, what, path);
            fclose(out);
        }
    }
    if (dies)
        kill(getpid(), SIGKILL);
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

int rename(const char *from, const char *to)
{
    step("rename", to);
    return NEXT(rename)(from, to);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    step("rename", to);
    return NEXT(renameat)(fromFolder, from, toFolder, to);
}

int unlink(const char *path)
{
    step("delete", path);
    return NEXT(unlink)(path);
}

int unlinkat(int folder, const char *path, int flags)
{
    step("delete", path);
    return NEXT(unlinkat)(folder, path, flags);
}

/* The opens that create a file: each takes its mode only with O_CREAT. */
#define CREATING_OPEN(name, ...)                                               \
    int name(__VA_ARGS__, int flags, ...)                                      \
    {                                                                          \
        va_list arguments;                                                     \
        va_start(arguments, flags);                                            \
        mode_t mode = (flags & O_CREAT) ? (mode_t)va_arg(arguments, int) : 0;  \
        va_end(arguments);                                                     \
        if (flags & O_CREAT)                                                   \
            step("create", path);                                              \
        return NEXT(name)(OPEN_ARGUMENTS_##name, flags, mode);                 \
    }

#define OPEN_ARGUMENTS_open path
#define OPEN_ARGUMENTS_open64 path
#define OPEN_ARGUMENTS_openat folder, path
#define OPEN_ARGUMENTS_openat64 folder, path

CREATING_OPEN(open, const char *path)
CREATING_OPEN(open64, const char *path)
CREATING_OPEN(openat, int folder, const char *path)
CREATING_OPEN(openat64, int folder, const char *path)

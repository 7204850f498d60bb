/* Reads what power_cut_fs recorded during one save and cuts the power at
 * every point of it, as the disk sees it: after each recorded step, every
 * state the disk may come back in is made and the document's name read.
 *
 * What a cut keeps: a file's bytes up to its last flush; of what was
 * written or cut after it, any first part of those steps, the last one of
 * them whole or in part. A folder's names as of its last flush; of the
 * names made, renamed or removed after it, any of them (each whole). That
 * is the least a file system promises: a rename or a new name lasts only
 * once its folder is flushed, the bytes only once the file is.
 *
 * Usage: power_cut_check RECORD DOCUMENT OLD NEW existing|new
 * DOCUMENT is the document's path on the mount ("/folder/notes.txt"); OLD
 * and NEW hold the old and the new bytes. The name must hold the old bytes
 * whole or the new ones whole (for a new name: nothing, or the new bytes),
 * and the new bytes at every cut after the save answered success. Exit 0
 * when every state of every cut passes. */
#define _GNU_SOURCE

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum Kind { Made, Renamed, Removed, Written, Sized, Flushed, FolderFlushed, Mark, Other };

struct Step {
    enum Kind kind;
    unsigned long long inode;
    long long at;         /* a write's offset, a length set */
    unsigned char* bytes; /* a write's */
    size_t length;
    char* path;
    char* to; /* a rename's new name */
    char* line;
};

struct Bytes {
    unsigned char* data;
    size_t length;
};

static struct Step* steps;
static size_t stepCount;

static char* Field(char** rest)
{
    char* field = strsep(rest, "\t");
    return field ? field : (char*)"";
}

static unsigned char* FromHex(const char* hex, size_t* length)
{
    *length = strlen(hex) / 2;
    unsigned char* bytes = malloc(*length + 1);
    for (size_t i = 0; i < *length; ++i) {
        unsigned value;
        sscanf(hex + 2 * i, "%2x", &value);
        bytes[i] = (unsigned char)value;
    }
    return bytes;
}

/* The steps after the files that were there at the mount: those are on the
 * disk, and the first cut comes after them. */
static size_t ReadRecord(const char* name)
{
    FILE* file = fopen(name, "r");
    if (!file) {
        perror(name);
        exit(2);
    }
    size_t ready = 0, capacity = 0;
    char* line = NULL;
    size_t lineCapacity = 0;
    ssize_t got;
    while ((got = getline(&line, &lineCapacity, file)) > 0) {
        if (line[got - 1] == '\n')
            line[got - 1] = '\0';
        if (strcmp(line, "ready") == 0) {
            ready = stepCount;
            continue;
        }
        if (stepCount == capacity) {
            capacity = capacity ? 2 * capacity : 256;
            steps = realloc(steps, capacity * sizeof *steps);
        }
        struct Step* step = &steps[stepCount++];
        memset(step, 0, sizeof *step);
        char* rest = strdup(line);
        const char* kind = Field(&rest);
        step->line = strndup(line, 120);
        if (!strcmp(kind, "create") || !strcmp(kind, "mkdir")) {
            step->kind = Made;
            step->inode = strtoull(Field(&rest), NULL, 10);
            step->path = Field(&rest);
        } else if (!strcmp(kind, "rename")) {
            step->kind = Renamed;
            step->inode = strtoull(Field(&rest), NULL, 10);
            step->path = Field(&rest);
            step->to = Field(&rest);
        } else if (!strcmp(kind, "unlink")) {
            step->kind = Removed;
            step->path = Field(&rest);
        } else if (!strcmp(kind, "write")) {
            step->kind = Written;
            step->inode = strtoull(Field(&rest), NULL, 10);
            step->at = strtoll(Field(&rest), NULL, 10);
            step->bytes = FromHex(Field(&rest), &step->length);
            free(step->line);
            char* shown = NULL;
            if (asprintf(&shown, "write of %zu bytes at %lld to file %llu", step->length, step->at, step->inode) < 0)
                exit(2);
            step->line = shown;
        } else if (!strcmp(kind, "size")) {
            step->kind = Sized;
            step->inode = strtoull(Field(&rest), NULL, 10);
            step->at = strtoll(Field(&rest), NULL, 10);
        } else if (!strcmp(kind, "fsync")) {
            step->kind = Flushed;
            step->inode = strtoull(Field(&rest), NULL, 10);
        } else if (!strcmp(kind, "fsyncdir")) {
            step->kind = FolderFlushed;
            step->path = Field(&rest);
        } else if (!strcmp(kind, "mark")) {
            step->kind = Mark;
        } else {
            step->kind = Other;
        }
    }
    free(line);
    fclose(file);
    return ready;
}

static struct Bytes ReadFileBytes(const char* name)
{
    struct Bytes bytes = {NULL, 0};
    FILE* file = fopen(name, "rb");
    if (!file) {
        perror(name);
        exit(2);
    }
    fseek(file, 0, SEEK_END);
    bytes.length = (size_t)ftell(file);
    fseek(file, 0, SEEK_SET);
    bytes.data = malloc(bytes.length + 1);
    if (fread(bytes.data, 1, bytes.length, file) != bytes.length)
        exit(2);
    fclose(file);
    return bytes;
}

static int InFolder(const char* path, const char* folder)
{
    size_t length = strlen(folder);
    return path && strncmp(path, folder, length) == 0 && path[length] == '/' && !strchr(path + length + 1, '/');
}

static int IsNameStep(const struct Step* step, const char* folder)
{
    return (step->kind == Made || step->kind == Removed || step->kind == Renamed)
        && (InFolder(step->path, folder) || InFolder(step->to, folder));
}

/* What one name step does to the document's name: the file it now leads
 * to (0 for none), or what it led to before where the step leaves it. */
static unsigned long long AfterNameStep(const struct Step* step, const char* document, unsigned long long now)
{
    switch (step->kind) {
    case Made:
        return strcmp(step->path, document) == 0 ? step->inode : now;
    case Removed:
        return strcmp(step->path, document) == 0 ? 0 : now;
    case Renamed:
        if (strcmp(step->to, document) == 0)
            return step->inode;
        return strcmp(step->path, document) == 0 ? 0 : now;
    default:
        return now;
    }
}

static void Apply(struct Bytes* file, const struct Step* step, size_t part)
{
    if (step->kind == Sized) {
        size_t length = (size_t)step->at;
        if (length > file->length) {
            file->data = realloc(file->data, length + 1);
            memset(file->data + file->length, 0, length - file->length);
        }
        file->length = length;
        return;
    }
    size_t end = (size_t)step->at + part;
    if (end > file->length) {
        file->data = realloc(file->data, end + 1);
        memset(file->data + file->length, 0, end - file->length);
        file->length = end;
    }
    memcpy(file->data + step->at, step->bytes, part);
}

static int Same(const struct Bytes* one, const struct Bytes* other)
{
    return one->length == other->length && memcmp(one->data, other->data, one->length) == 0;
}

static struct Bytes oldBytes, newBytes;
static int isNewName;
static size_t firstStep; /* the first step of the save */
static size_t statesSeen, statesFailed;

/* Checks one state of the name after a cut: what it holds is allowed, and
 * after the save said so, it is the new text. */
static int Check(size_t cut, int saidSaved, const struct Bytes* held, const char* what)
{
    ++statesSeen;
    const char* fault = NULL;
    if (!held)
        fault = isNewName && !saidSaved ? NULL : "no file under the document's name";
    else if (Same(held, &newBytes))
        fault = NULL;
    else if (saidSaved)
        fault = Same(held, &oldBytes) ? "the old bytes, after the save said it saved" : "neither whole text";
    else if (isNewName || !Same(held, &oldBytes))
        fault = "neither whole text";
    if (!fault)
        return 1;
    ++statesFailed;
    printf("cut %zu, after \"%s\"%s: %s (%s, %zu bytes)\n", cut - firstStep,
           cut > firstStep ? steps[cut - 1].line : "the files as they were",
           saidSaved ? ", the save had said it saved" : "", fault, what, held ? held->length : 0);
    return 0;
}

/* Every state of the file's bytes after a cut before step cut. */
static int CheckBytes(size_t cut, int saidSaved, unsigned long long inode)
{
    size_t flushed = 0; /* the steps before this one are on the disk */
    for (size_t i = 0; i < cut; ++i) {
        if (steps[i].kind == Flushed && steps[i].inode == inode)
            flushed = i;
    }
    struct Bytes kept = {malloc(1), 0};
    for (size_t i = 0; i < flushed; ++i) {
        if ((steps[i].kind == Written || steps[i].kind == Sized) && steps[i].inode == inode)
            Apply(&kept, &steps[i], steps[i].length);
    }
    int passed = Check(cut, saidSaved, &kept, "the bytes as last flushed");
    for (size_t i = flushed; i < cut; ++i) {
        if ((steps[i].kind != Written && steps[i].kind != Sized) || steps[i].inode != inode)
            continue;
        if (steps[i].kind == Written && steps[i].length > 1) {
            struct Bytes part = {malloc(kept.length + 1), kept.length};
            memcpy(part.data, kept.data, kept.length);
            Apply(&part, &steps[i], steps[i].length / 2);
            passed &= Check(cut, saidSaved, &part, "a write kept in part");
            free(part.data);
        }
        Apply(&kept, &steps[i], steps[i].length);
        passed &= Check(cut, saidSaved, &kept, "the writes kept up to one");
    }
    free(kept.data);
    return passed;
}

/* Every state of the names, and of the bytes of the file the document's
 * name leads to, after a cut before step cut. */
static int CheckCut(size_t first, size_t cut, const char* document, const char* folder, int saidSaved)
{
    size_t flushed = 0;
    for (size_t i = 0; i < cut; ++i) {
        if (steps[i].kind == FolderFlushed && strcmp(steps[i].path, folder) == 0)
            flushed = i;
    }
    unsigned long long lasting = 0;
    for (size_t i = 0; i < flushed; ++i) {
        if (IsNameStep(&steps[i], folder))
            lasting = AfterNameStep(&steps[i], document, lasting);
    }
    size_t open[32], count = 0;
    for (size_t i = flushed < first ? first : flushed; i < cut; ++i) {
        if (IsNameStep(&steps[i], folder) && count < 32)
            open[count++] = i;
    }
    if (count > 16) {
        printf("cut %zu: %zu names not flushed, too many to try every set of\n", cut, count);
        ++statesFailed;
        return 0;
    }
    /* The files the name may lead to, each once. */
    static unsigned long long leadsTo[1u << 16];
    size_t found = 0;
    for (unsigned long set = 0; set < (1ul << count); ++set) {
        unsigned long long inode = lasting;
        for (size_t j = 0; j < count; ++j) {
            if (set & (1ul << j))
                inode = AfterNameStep(&steps[open[j]], document, inode);
        }
        size_t seen = 0;
        while (seen < found && leadsTo[seen] != inode)
            ++seen;
        if (seen == found)
            leadsTo[found++] = inode;
    }
    int passed = 1;
    for (size_t i = 0; i < found; ++i)
        passed &= leadsTo[i] ? CheckBytes(cut, saidSaved, leadsTo[i]) : Check(cut, saidSaved, NULL, "no file");
    return passed;
}

int main(int argc, char** argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: power_cut_check RECORD DOCUMENT OLD NEW existing|new\n");
        return 2;
    }
    const size_t first = ReadRecord(argv[1]);
    firstStep = first;
    const char* document = argv[2];
    oldBytes = ReadFileBytes(argv[3]);
    newBytes = ReadFileBytes(argv[4]);
    isNewName = strcmp(argv[5], "new") == 0;
    char* folder = strdup(document);
    *strrchr(folder, '/') = '\0';

    size_t said = 0;
    for (size_t i = first; i < stepCount; ++i) {
        if (steps[i].kind == Mark)
            said = i + 1;
    }
    if (!said) {
        printf("the save never said it saved\n");
        return 1;
    }
    size_t failedCuts = 0;
    for (size_t cut = first; cut <= stepCount; ++cut) {
        if (!CheckCut(first, cut, document, folder, cut >= said))
            ++failedCuts;
    }
    printf("%zu cuts over %zu steps, %zu states of the disk: %zu cuts failed, %zu states\n", stepCount - first + 1,
           stepCount - first, statesSeen, failedCuts, statesFailed);
    return failedCuts ? 1 : 0;
}

// The choice of how a save goes about what lies at its path, from what was
// read about it.
#include "save_way.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// A plain file on a disk, one name, reached by its own path.
TargetFacts PlainFile()
{
    TargetFacts facts;
    facts.attributes = FILE_ATTRIBUTE_ARCHIVE;
    facts.opened = true;
    facts.onDisk = true;
    return facts;
}

TargetFacts Missing(DWORD error, bool device = false)
{
    TargetFacts facts;
    facts.lookupError = error;
    facts.device = device;
    return facts;
}

TargetFacts With(DWORD attributes, DWORD tag = 0, const char* elsewhere = "")
{
    TargetFacts facts = PlainFile();
    facts.attributes |= attributes;
    facts.reparseTag = tag;
    facts.leadsElsewhere = elsewhere[0] != '\0';
    lstrcpyA(facts.elsewhere, elsewhere);
    return facts;
}

TargetFacts Changed(void (*change)(TargetFacts&))
{
    TargetFacts facts = PlainFile();
    change(facts);
    return facts;
}

const DWORD CloudTag = 0x9000601A;  // a cloud file's placeholder
const DWORD UnknownTag = 0x0000BEEF;
const char Elsewhere[] = "C:\\elsewhere\\notes.txt";

TEST(SaveWayTest, EachKindOfTargetGetsItsWay)
{
    struct Case {
        const char* name;
        TargetFacts facts;
        SaveWay way;
    };
    const Case cases[] = {
        {"no such file", Missing(ERROR_FILE_NOT_FOUND), SaveWay::CreateNew},
        {"no such folder", Missing(ERROR_PATH_NOT_FOUND), SaveWay::CreateNew},
        {"a device, which has no attributes", Missing(ERROR_INVALID_PARAMETER, true), SaveWay::InPlace},
        // A network that stays gone: nothing is known of the file, which
        // must not be written over.
        {"a look that fails otherwise", Missing(ERROR_NETNAME_DELETED), SaveWay::Refuse},
        {"a look that answers what a device does, at no device", Missing(ERROR_INVALID_PARAMETER), SaveWay::Refuse},
        {"a plain file", PlainFile(), SaveWay::Replace},
        {"a hidden system file", With(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), SaveWay::Replace},
        {"a folder", With(FILE_ATTRIBUTE_DIRECTORY), SaveWay::Refuse},
        {"a read-only file", With(FILE_ATTRIBUTE_READONLY), SaveWay::Refuse},
        {"a symbolic link", With(FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, Elsewhere), SaveWay::FollowLink},
        {"a file behind a junction", With(FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_MOUNT_POINT, Elsewhere),
         SaveWay::FollowLink},
        {"a symbolic link that does not say where it leads", With(FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK),
         SaveWay::InPlace},
        {"a cloud file's placeholder", With(FILE_ATTRIBUTE_REPARSE_POINT, CloudTag), SaveWay::Replace},
        {"a deduplicated file", With(FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_DEDUP), SaveWay::Replace},
        {"a reparse point of a tag nobody knows", With(FILE_ATTRIBUTE_REPARSE_POINT, UnknownTag), SaveWay::Replace},
        {"a link that shows no reparse point (Linux's)", With(0, 0, Elsewhere), SaveWay::FollowLink},
        {"a file with a second name", Changed([](TargetFacts& f) { f.links = 2; }), SaveWay::InPlace},
        {"an encrypted file", With(FILE_ATTRIBUTE_ENCRYPTED), SaveWay::InPlace},
        {"a compressed file", With(FILE_ATTRIBUTE_COMPRESSED), SaveWay::InPlace},
        {"a link (Linux's) to a file whose name the code page cannot hold",
         Changed([](TargetFacts& f) { f.leadsElsewhere = true; }), SaveWay::InPlace},
        {"a file that cannot be asked about", Changed([](TargetFacts& f) { f.opened = false; }), SaveWay::Refuse},
        // A system that cannot tell a final path counts the file as itself
        // (a plain file); one that did not answer leaves nothing known.
        {"a file whose final path was not learned this time", Changed([](TargetFacts& f) { f.whereUnknown = true; }),
         SaveWay::Refuse},
        {"a file that is no disk file", Changed([](TargetFacts& f) { f.onDisk = false; }), SaveWay::InPlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<int>(ChooseSaveWay(c.facts)), static_cast<int>(c.way));
    }
}

} // namespace

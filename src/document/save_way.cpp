// The choice of how to save over what lies at the document's path, from
// what the save read about it and nothing else.
#include "save_way.h"

SaveWay ChooseSaveWay(const TargetFacts& facts)
{
    if (facts.attributes == INVALID_FILE_ATTRIBUTES) {
        // Only "not found" means a new file, and only a device is written
        // where it is: any other failure of the look leaves the file alone.
        if (facts.lookupError == ERROR_FILE_NOT_FOUND || facts.lookupError == ERROR_PATH_NOT_FOUND)
            return SaveWay::CreateNew;
        return facts.device ? SaveWay::InPlace : SaveWay::Refuse;
    }
    if (facts.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return SaveWay::Refuse;
    // Symbolic links, junctions and mount points lead to another file.
    // Every other reparse point (a cloud file's placeholder, a deduplicated
    // file, a tag nobody knows yet) is the file itself.
    // A file whose path has no exact name in the code page is reached only
    // through the link: written there, the bytes go where the link leads.
    if ((facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(facts.reparseTag))
        return facts.elsewhere[0] ? SaveWay::FollowLink : SaveWay::InPlace;
    if (facts.whereUnknown)
        return SaveWay::Refuse;
    // A file that could not be asked about is not written; a device has no
    // name a rename could give a new file.
    if (!facts.opened)
        return SaveWay::Refuse;
    if (!facts.onDisk)
        return SaveWay::InPlace;
    if (facts.leadsElsewhere)
        return facts.elsewhere[0] ? SaveWay::FollowLink : SaveWay::InPlace;
    // A new file would be one name of its own, unencrypted and uncompressed.
    if (facts.links > 1 || (facts.attributes & (FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_COMPRESSED)))
        return SaveWay::InPlace;
    return SaveWay::Replace;
}

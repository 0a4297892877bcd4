// The "disks" icon of the main window: two diskettes, one in front of the other, 32 by 32.
#include "resources/resources.h"

namespace {

// An XPM picture as strings: the first gives width, height, number of colours and characters per
// pixel, then come the colours and then the rows. With "32 32 7 1" that makes 1 + 7 + 32 = 40
// strings, and each row holds 32 characters. A new colour needs its own line and a 7 raised to 8,
// or the first row would be read as a colour.
const char* const kDisksXpm[] = {
    "32 32 7 1",
    ". c None",
    "k c #000000",
    "r c #A03020",
    "n c #203C88",
    "s c #B8B8B8",
    "w c #F4F4F0",
    "b c #6070A0",
    "................................",
    ".kkkkkkkkkkkkkkkkkkkkk..........",
    ".krrrrsssssssssssrrrrkk.........",
    ".krrrrssssssskkksrrrrrk.........",
    ".krrrrssssssskkksrrrrrk.........",
    ".krrrrssssssskkksrrrrrk.........",
    ".krrrrssssssskkksrrrrrk.........",
    ".krrrrssssssskkksrrrrrk.........",
    ".krrrrsssssssssssrrrrrk.........",
    ".krrrrrrrkkkkkkkkkkkkkkkkkkkkk..",
    ".krrrrrrrknnnnsssssssssssnnnnkk.",
    ".krrrrrrrknnnnssssssskkksnnnnnk.",
    ".krrrwwwwknnnnssssssskkksnnnnnk.",
    ".krrrwwwwknnnnssssssskkksnnnnnk.",
    ".krrrwwbbknnnnssssssskkksnnnnnk.",
    ".krrrwwwwknnnnssssssskkksnnnnnk.",
    ".krrrwwbbknnnnsssssssssssnnnnnk.",
    ".krrrwwwwknnnnnnnnnnnnnnnnnnnnk.",
    ".krrrwwbbknnnnnnnnnnnnnnnnnnnnk.",
    ".krrrwwwwknnnnnnnnnnnnnnnnnnnnk.",
    ".krkrwwwwknnnwwwwwwwwwwwwwwnnnk.",
    ".krkrwwwwknnnwwwwwwwwwwwwwwnnnk.",
    ".kkkkkkkkknnnwwbbbbbbbbbbwwnnnk.",
    ".........knnnwwwwwwwwwwwwwwnnnk.",
    ".........knnnwwbbbbbbbbbbwwnnnk.",
    ".........knnnwwwwwwwwwwwwwwnnnk.",
    ".........knnnwwbbbbbbbbbbwwnnnk.",
    ".........knnnwwwwwwwwwwwwwwnnnk.",
    ".........knknwwwwwwwwwwwwwwnnnk.",
    ".........knknwwwwwwwwwwwwwwnnnk.",
    ".........kkkkkkkkkkkkkkkkkkkkkk.",
    "................................",
};

}  // namespace

// The header's extern declaration gives this const object external linkage, so the include has to
// stay.
const IconTemplate kDisksIcon = {"disks", kDisksXpm, PLATFORM_COUNT_OF(kDisksXpm)};

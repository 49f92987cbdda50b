/*
 * Supplies the fixed table that pairs each caption with the extensions to search for.
 */
#include "ui/addfolder/SearchFileTypes.h"

namespace reelcast {

const std::vector<TSearchFileType>& SearchFileTypes() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. Patterns are joined with ";", where SearchFile splits them; the commas in captions
    // are display text only.
    static const std::vector<TSearchFileType> types = {
        {"All Supported Video Files",
         "*.avi;*.wmv;*.asf;*.mpg;*.mpeg;*.mov;*.qt;*.vob;*.rmvb;*.rm;*.mp4;*.m4v;*.mkv;*.mka;"
         "*.ogm;*.ogg;*.flv;*.3gp;*.3g2"},
        {"AVI Files(*.avi)", "*.avi"},
        {"Windows Media Files(*.wmv, *.asf)", "*.wmv;*.asf"},
        {"MPEG1/2 Files(*.mpg, *.mpeg)", "*.mpg;*.mpeg"},
        {"Quick Time Files(*.mov, *.qt)", "*.mov;*.qt"},
        {"DVD Files(*.vob)", "*.vob"},
        {"VCD Files(*.dat)", "*.dat"},
        {"Real Video(*.rmvb, *.rm)", "*.rmvb;*.rm"},
        {"MPEG4 Files(*.mp4)", "*.mp4;*.m4v"},
        {"Matroska Files(*.mkv)", "*.mkv;*.mka"},
        {"OGM Files(*.ogm)", "*.ogm;*.ogg"},
        {"Flash Video Files(*.flv)", "*.flv"},
        {"3GPP Video Files(*.3gp,*.3g2)", "*.3gp;*.3g2"},
    };
    return types;
}

}  // namespace reelcast

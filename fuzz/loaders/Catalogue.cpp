// The catalogue: a refused one leaves the program's catalogue as it was.
#include "LoaderDriver.h"
#include "profiles/ProfileDeploy.h"

namespace reelcast::fuzz {

void FuzzLoader(const QByteArray& input) {
    TProfileDeploy deploy;
    if (!deploy.LoadFromBytes(input)) {
        FUZZ_CHECK(deploy.Categories.empty());
        FUZZ_CHECK(deploy.CategoryButtonWidth == 180 && deploy.ProfileIconWidth == 0);
        return;
    }
    // Loading again over a loaded catalogue gives the same catalogue.
    const std::size_t categories = deploy.Categories.size();
    FUZZ_CHECK(deploy.LoadFromBytes(input));
    FUZZ_CHECK(deploy.Categories.size() == categories);
    for (const TCategoryInfo& c : deploy.Categories)
        for (const TFormatInfo& f : c.Formats)
            for (const TProfileInfo& p : f.Profiles)
                static_cast<void>(p.ProfileFile.size());  // every entry is there to be read
}

}  // namespace reelcast::fuzz

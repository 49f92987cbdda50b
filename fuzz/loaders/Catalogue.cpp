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
    // Loading again gives the same catalogue, and a damaged copy that is refused leaves it so.
    const std::size_t categories = deploy.Categories.size();
    const std::int32_t width = deploy.CategoryButtonWidth;
    FUZZ_CHECK(deploy.LoadFromBytes(input));
    FUZZ_CHECK(deploy.Categories.size() == categories && deploy.CategoryButtonWidth == width);
    if (!deploy.LoadFromBytes(input.left(input.size() / 2)))
        FUZZ_CHECK(deploy.Categories.size() == categories && deploy.CategoryButtonWidth == width);
}

}  // namespace reelcast::fuzz

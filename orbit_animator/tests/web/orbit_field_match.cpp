// orbit_field_match < SHOT: finds the kick of one sweep of the schedule whose
// orbit field a 500 x 500 shot shows. SHOT is one byte per pixel, row by row
// from the top, nonzero for a white pixel. Prints one line of JSON: the kick
// (to 17 digits), the similarity of its field to the shot and that of the
// next best field. The browser test of the canvas asks it.
#include "orbit_animator/tests/orbit_picture.h"

#include <cstdio>
#include <memory>
#include <vector>

int main()
{
    std::vector<unsigned char> pixels(std::size_t(OrbitSide) * OrbitSide);
    if (std::fread(pixels.data(), 1, pixels.size(), stdin) != pixels.size()) {
        std::fprintf(stderr, "orbit_field_match: expected %zu bytes on standard input\n",
                     pixels.size());
        return 2;
    }
    std::unique_ptr<OrbitPicture> shot(new OrbitPicture);
    for (std::size_t k = 0; k < pixels.size(); ++k)
        shot->set(k, pixels[k] != 0);
    const OrbitMatch match = matchOrbitField(*shot);
    std::printf("{\"kick\": %.17g, \"best\": %.6f, \"second\": %.6f}\n", match.kick, match.best,
                match.second);
    return 0;
}

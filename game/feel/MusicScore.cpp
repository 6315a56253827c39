// The game's music: a slow, bright loop of sixteen bars in C major. Chords on a soft pad, a
// walking root-and-fifth bass, a bell tune in the first half and plucked arpeggios in the
// second. The notation is described with ParseMusicScore (engine/audio/audio.hpp).
#include "game/feel/feel.hpp"

namespace floe {

const char* GameMusicScore() {
    return R"(tempo 84
length 64

# bars 1-8: C Am F G C Am F G
pad  0 4 C4,E4,G4 A3,C4,E4 A3,C4,F4 B3,D4,G4 C4,E4,G4 A3,C4,E4 A3,C4,F4 B3,D4,G4
bass 0 2 C2 G2 A1 E2 F1 C2 G1 D2 C2 G2 A1 E2 F1 C2 G1 D2
bell 0 1 G5:1.5 E5:0.5 D5 E5  C5:2 A4 C5  A4:1.5 C5:0.5 F5 E5  D5:3 -
bell 16 1 E5 G5 C6:2  A5:1.5 G5:0.5 E5:2  F5 E5 D5 C5  D5:2 B4 G4

# bars 9-16: Dm G Em Am F G C C
pad  32 4 A3,D4,F4 B3,D4,G4 B3,E4,G4 A3,C4,E4 A3,C4,F4 B3,D4,G4 C4,E4,G4 C4,E4,G4
bass 32 2 D2 A2 G1 D2 E2 B1 A1 E2 F1 C2 G1 D2 C2 G2 C2:4
pluck 32 0.5 D4 F4 A4 D5 A4 F4 D4 F4  G3 B3 D4 G4 D4 B3 G3 B3
pluck 40 0.5 E4 G4 B4 E5 B4 G4 E4 G4  A3 C4 E4 A4 E4 C4 A3 C4
pluck 48 0.5 F3 A3 C4 F4 C4 A3 F3 A3  G3 B3 D4 G4 D4 B3 G3 B3
pluck 56 0.5 C4 E4 G4 C5 G4 E4 C4 E4  C4 E4 G4 C5:2
bell 32 4 F5 D5 G5 E5 A5 B5:2 D6:2 C6:4
)";
}

}  // namespace floe

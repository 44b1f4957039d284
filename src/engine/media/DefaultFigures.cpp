// The built-in figures, written in the same data format as the game's animation files.
#include <string>

#include "engine/Log.h"
#include "engine/media/AnimationView.h"

namespace engine {
namespace {

// A warrior about 150 units tall, facing +x, origin at the feet. Limbs hang along -y from their joint;
// a positive rotation swings a limb forward (counter-clockwise).
const char* const kHumanoid = R"json({
  "name": "default-humanoid",
  "height": 150,
  "colors": {
    "primary": "#3A8AD2", "secondary": "#2E3B50", "accent": "#F5C85C", "skin": "#F1D3B8",
    "hair": "#4A3426", "metal": "#C9D6E3", "glow": "#9EE6FF", "wood": "#7A5A3A", "dark": "#1A2230",
    "outline": "#0E1726", "shadow": "#000814"
  },
  "variants": ["sword", "helmet"],
  "bones": [
    {"name": "ground"},
    {"name": "root"},
    {"name": "hip", "parent": "root", "y": 62},
    {"name": "torso", "parent": "hip"},
    {"name": "chest", "parent": "torso", "y": 26},
    {"name": "head", "parent": "chest", "y": 30},
    {"name": "shoulderB", "parent": "chest", "x": -5, "y": 22, "rotate": -8},
    {"name": "elbowB", "parent": "shoulderB", "y": -22, "rotate": 12},
    {"name": "shoulderF", "parent": "chest", "x": 6, "y": 22, "rotate": 18},
    {"name": "elbowF", "parent": "shoulderF", "y": -22, "rotate": 28},
    {"name": "hand", "parent": "elbowF", "y": -21},
    {"name": "blade", "parent": "hand", "rotate": -62},
    {"name": "bow", "parent": "hand", "rotate": -46},
    {"name": "thighB", "parent": "hip", "x": -6, "rotate": -4},
    {"name": "kneeB", "parent": "thighB", "y": -30},
    {"name": "thighF", "parent": "hip", "x": 6, "rotate": 4},
    {"name": "kneeF", "parent": "thighF", "y": -30}
  ],
  "parts": [
    {"name": "shadow", "bone": "ground", "shape": "ellipse", "at": [0, 0], "radii": [34, 8], "color": "shadow", "alpha": 0.28},
    {"name": "cape", "bone": "chest", "shape": "polygon", "points": [[-12, 24], [4, 24], [-6, -36], [-26, -30]], "color": "accent", "outline": 2},
    {"bone": "shoulderB", "shape": "capsule", "from": [0, 0], "to": [0, -22], "width": 11, "color": "secondary", "outline": 2},
    {"bone": "elbowB", "shape": "capsule", "from": [0, 0], "to": [0, -19], "width": 9, "color": "secondary", "outline": 2},
    {"bone": "elbowB", "shape": "circle", "at": [0, -21], "r": 5, "color": "skin", "outline": 2},
    {"bone": "thighB", "shape": "capsule", "from": [0, 0], "to": [0, -30], "width": 13, "color": "secondary", "outline": 2},
    {"bone": "kneeB", "shape": "capsule", "from": [0, 0], "to": [0, -26], "width": 11, "color": "secondary", "outline": 2},
    {"bone": "kneeB", "shape": "box", "at": [4, -28], "size": [18, 8], "round": 3, "color": "dark", "outline": 2},
    {"bone": "torso", "shape": "box", "at": [0, 24], "size": [32, 44], "round": 9, "color": "primary", "outline": 2.5},
    {"bone": "torso", "shape": "box", "at": [3, 32], "size": [14, 20], "round": 5, "color": "metal", "alpha": 0.45},
    {"bone": "torso", "shape": "box", "at": [0, 5], "size": [34, 7], "round": 2, "color": "accent", "outline": 2},
    {"bone": "thighF", "shape": "capsule", "from": [0, 0], "to": [0, -30], "width": 13, "color": "secondary", "outline": 2},
    {"bone": "kneeF", "shape": "capsule", "from": [0, 0], "to": [0, -26], "width": 11, "color": "secondary", "outline": 2},
    {"bone": "kneeF", "shape": "box", "at": [4, -28], "size": [18, 8], "round": 3, "color": "dark", "outline": 2},
    {"variant": "hood", "bone": "head", "shape": "circle", "at": [-3, 15], "r": 17, "color": "primary", "outline": 2},
    {"variant": "hood", "bone": "head", "shape": "polygon", "points": [[-19, 14], [-4, 14], [-10, -6], [-22, -2]], "color": "primary", "outline": 2},
    {"bone": "head", "shape": "circle", "at": [1, 14], "r": 14, "color": "skin", "outline": 2.5},
    {"bone": "head", "shape": "circle", "at": [7, 9.5], "r": 2.3, "color": "dark"},
    {"variant": "helmet", "bone": "head", "shape": "polygon", "points": [[-15, 14], [-13, 25], [-6, 31], [6, 31], [14, 24], [16, 17]], "color": "metal", "outline": 2},
    {"variant": "helmet", "bone": "head", "shape": "polygon", "points": [[-4, 30], [4, 31], [-10, 44], [-16, 40]], "color": "accent", "outline": 1.5},
    {"variant": "hood", "bone": "head", "shape": "polygon", "points": [[-16, 15], [-12, 27], [-3, 33], [8, 32], [15, 24], [16, 19]], "color": "primary", "outline": 2},
    {"variant": "horns", "bone": "head", "shape": "polygon", "points": [[-15, 14], [-12, 24], [-4, 28], [6, 28], [14, 22], [15, 16]], "color": "hair", "outline": 2},
    {"variant": "horns", "bone": "head", "shape": "polygon", "points": [[-9, 24], [-3, 27], [-16, 44]], "color": "#E8DCC8", "outline": 2},
    {"variant": "horns", "bone": "head", "shape": "polygon", "points": [[5, 27], [11, 23], [17, 40]], "color": "#E8DCC8", "outline": 2},
    {"name": "castGlow", "bone": "chest", "shape": "circle", "at": [4, 58], "r": 34, "color": "glow", "glow": true, "alpha": 0},
    {"bone": "shoulderF", "shape": "capsule", "from": [0, 0], "to": [0, -22], "width": 12, "color": "primary", "outline": 2},
    {"bone": "shoulderF", "shape": "circle", "at": [0, -1], "r": 8, "color": "metal", "outline": 2},
    {"bone": "elbowF", "shape": "capsule", "from": [0, 0], "to": [0, -19], "width": 10, "color": "primary", "outline": 2},

    {"variant": "sword", "bone": "blade", "shape": "polygon", "points": [[-3, 6], [3, 6], [2.5, 50], [0, 58], [-2.5, 50]], "color": "metal", "outline": 2},
    {"variant": "sword", "bone": "blade", "shape": "box", "at": [0, 5], "size": [16, 4], "round": 1.5, "color": "accent", "outline": 1.5},
    {"variant": "sword", "bone": "blade", "shape": "capsule", "from": [0, -6], "to": [0, 4], "width": 4, "color": "dark"},

    {"variant": "axe", "bone": "blade", "shape": "capsule", "from": [0, -10], "to": [0, 52], "width": 5, "color": "wood", "outline": 1.5},
    {"variant": "axe", "bone": "blade", "shape": "polygon", "points": [[2, 34], [18, 28], [24, 44], [18, 60], [2, 52]], "color": "metal", "outline": 2},

    {"variant": "staff", "bone": "blade", "shape": "capsule", "from": [0, -28], "to": [0, 56], "width": 5, "color": "wood", "outline": 1.5},
    {"variant": "staff", "bone": "blade", "shape": "circle", "at": [0, 62], "r": 18, "color": "glow", "glow": true, "alpha": 0.7},
    {"variant": "staff", "bone": "blade", "shape": "polygon", "points": [[0, 52], [6, 62], [0, 72], [-6, 62]], "color": "glow", "outline": 1.5},

    {"variant": "bow", "bone": "bow", "shape": "capsule", "from": [0, 42], "to": [0, -42], "width": 1.4, "color": "#E8EEF5"},
    {"variant": "bow", "bone": "bow", "shape": "capsule", "from": [6, 0], "to": [9, 22], "width": 4.5, "color": "wood", "outline": 1.5},
    {"variant": "bow", "bone": "bow", "shape": "capsule", "from": [9, 22], "to": [0, 42], "width": 4, "color": "wood", "outline": 1.5},
    {"variant": "bow", "bone": "bow", "shape": "capsule", "from": [6, 0], "to": [9, -22], "width": 4.5, "color": "wood", "outline": 1.5},
    {"variant": "bow", "bone": "bow", "shape": "capsule", "from": [9, -22], "to": [0, -42], "width": 4, "color": "wood", "outline": 1.5},

    {"bone": "hand", "shape": "circle", "at": [0, 0], "r": 5.5, "color": "skin", "outline": 2}
  ],
  "animations": {
    "idle": {
      "duration": 1.6,
      "bones": {
        "chest": {"y": [[0, 0, "smooth"], [0.8, 1.6, "smooth"], [1.6, 0]]},
        "head": {"rotate": [[0, 0, "smooth"], [0.8, 2, "smooth"], [1.6, 0]]},
        "shoulderF": {"rotate": [[0, 0, "smooth"], [0.8, -4, "smooth"], [1.6, 0]]},
        "shoulderB": {"rotate": [[0, 0, "smooth"], [0.8, 4, "smooth"], [1.6, 0]]}
      }
    },
    "move": {
      "duration": 0.6,
      "bones": {
        "torso": {"rotate": [[0, -6], [0.6, -6]]},
        "hip": {"y": [[0, 0, "smooth"], [0.15, 2.5, "smooth"], [0.3, 0, "smooth"], [0.45, 2.5, "smooth"], [0.6, 0]]},
        "thighF": {"rotate": [[0, 28, "smooth"], [0.3, -26, "smooth"], [0.6, 28]]},
        "kneeF": {"rotate": [[0, -6], [0.15, -30], [0.3, -4], [0.45, -10], [0.6, -6]]},
        "thighB": {"rotate": [[0, -26, "smooth"], [0.3, 28, "smooth"], [0.6, -26]]},
        "kneeB": {"rotate": [[0, -4], [0.15, -10], [0.3, -6], [0.45, -30], [0.6, -4]]},
        "shoulderF": {"rotate": [[0, -22, "smooth"], [0.3, 20, "smooth"], [0.6, -22]]},
        "shoulderB": {"rotate": [[0, 24, "smooth"], [0.3, -20, "smooth"], [0.6, 24]]}
      }
    },
    "attack": {
      "duration": 0.7,
      "bones": {
        "root": {"x": [[0, 0, "smooth"], [0.22, -4, "smooth"], [0.4, 16, "smooth"], [0.7, 0]]},
        "torso": {"rotate": [[0, 0, "smooth"], [0.22, 10, "smooth"], [0.4, -16, "smooth"], [0.7, 0]]},
        "shoulderF": {"rotate": [[0, 0, "smooth"], [0.22, 150, "smooth"], [0.4, 52, "smooth"], [0.7, 0]]},
        "elbowF": {"rotate": [[0, 0, "smooth"], [0.22, 20, "smooth"], [0.4, -24, "smooth"], [0.7, 0]]},
        "shoulderB": {"rotate": [[0, 0], [0.22, -24], [0.4, 20], [0.7, 0]]},
        "thighF": {"rotate": [[0, 0], [0.4, 22], [0.7, 0]]},
        "kneeF": {"rotate": [[0, 0], [0.4, -18], [0.7, 0]]},
        "thighB": {"rotate": [[0, 0], [0.4, -16], [0.7, 0]]}
      }
    },
    "cast": {
      "duration": 1.0,
      "bones": {
        "hip": {"y": [[0, 0, "smooth"], [0.5, 4, "smooth"], [1.0, 0]]},
        "shoulderF": {"rotate": [[0, 0, "smooth"], [0.3, 150, "smooth"], [0.75, 150, "smooth"], [1.0, 0]]},
        "elbowF": {"rotate": [[0, 0], [0.3, -20], [0.75, -20], [1.0, 0]]},
        "shoulderB": {"rotate": [[0, 0, "smooth"], [0.3, 165, "smooth"], [0.75, 165, "smooth"], [1.0, 0]]},
        "elbowB": {"rotate": [[0, 0], [0.3, -10], [0.75, -10], [1.0, 0]]},
        "head": {"rotate": [[0, 0], [0.3, 10], [0.75, 10], [1.0, 0]]}
      },
      "parts": {"castGlow": {"alpha": [[0, 0, "smooth"], [0.35, 0.95, "smooth"], [0.7, 0.8, "smooth"], [1.0, 0]]}}
    },
    "skills": {
      "duration": 1.2,
      "bones": {
        "root": {"y": [[0, 0, "smooth"], [0.4, 22, "smooth"], [0.75, 0]]},
        "torso": {"rotate": [[0, 0], [0.4, 12], [0.75, -18], [1.2, 0]]},
        "shoulderF": {"rotate": [[0, 0, "smooth"], [0.4, 175, "smooth"], [0.75, 60, "smooth"], [1.2, 0]]},
        "shoulderB": {"rotate": [[0, 0, "smooth"], [0.4, 150, "smooth"], [0.75, 20, "smooth"], [1.2, 0]]},
        "thighF": {"rotate": [[0, 0], [0.4, 30], [0.75, 20], [1.2, 0]]},
        "kneeF": {"rotate": [[0, 0], [0.4, -40], [0.75, -20], [1.2, 0]]},
        "thighB": {"rotate": [[0, 0], [0.4, -10], [0.75, -20], [1.2, 0]]},
        "kneeB": {"rotate": [[0, 0], [0.4, -40], [0.75, -10], [1.2, 0]]}
      },
      "parts": {"castGlow": {"alpha": [[0, 0], [0.4, 1], [0.8, 0.6], [1.2, 0]]}}
    },
    "die": {
      "duration": 1.0,
      "bones": {
        "root": {"rotate": [[0, 0], [0.15, -6, "smooth"], [0.75, 90]], "y": [[0, 0], [0.75, 9]], "x": [[0, 0], [0.75, -10]]},
        "thighF": {"rotate": [[0, 0], [0.4, 30], [0.75, 8]]},
        "kneeF": {"rotate": [[0, 0], [0.4, -50], [0.75, -10]]},
        "thighB": {"rotate": [[0, 0], [0.4, 20], [0.75, 0]]},
        "kneeB": {"rotate": [[0, 0], [0.4, -40], [0.75, -6]]},
        "shoulderF": {"rotate": [[0, 0], [0.3, 60], [0.75, 120]]},
        "shoulderB": {"rotate": [[0, 0], [0.3, 40], [0.75, 150]]},
        "head": {"rotate": [[0, 0], [0.75, 15]]}
      }
    }
  }
})json";

// A burst of frost: a glow, a ring of shards and sparks, about 160 units across, centred on the origin.
const char* const kEffect = R"json({
  "name": "default-effect",
  "height": 160,
  "colors": {"glow": "#9EE6FF", "core": "#FFFFFF", "primary": "#7CC8F2"},
  "bones": [
    {"name": "root", "y": 60},
    {"name": "ring", "parent": "root"},
    {"name": "spin", "parent": "root"}
  ],
  "parts": [
    {"name": "halo", "bone": "root", "shape": "circle", "at": [0, 0], "r": 80, "color": "glow", "glow": true},
    {"name": "s0", "bone": "spin", "shape": "polygon", "points": [[0, 16], [7, 40], [0, 74], [-7, 40]], "color": "primary", "outline": 1.5},
    {"name": "s1", "bone": "spin", "shape": "polygon", "points": [[16, 0], [40, -7], [74, 0], [40, 7]], "color": "primary", "outline": 1.5},
    {"name": "s2", "bone": "spin", "shape": "polygon", "points": [[0, -16], [-7, -40], [0, -74], [7, -40]], "color": "primary", "outline": 1.5},
    {"name": "s3", "bone": "spin", "shape": "polygon", "points": [[-16, 0], [-40, 7], [-74, 0], [-40, -7]], "color": "primary", "outline": 1.5},
    {"name": "t0", "bone": "ring", "shape": "polygon", "points": [[10, 10], [30, 24], [48, 48], [24, 30]], "color": "core", "alpha": 0.8},
    {"name": "t1", "bone": "ring", "shape": "polygon", "points": [[10, -10], [30, -24], [48, -48], [24, -30]], "color": "core", "alpha": 0.8},
    {"name": "t2", "bone": "ring", "shape": "polygon", "points": [[-10, -10], [-30, -24], [-48, -48], [-24, -30]], "color": "core", "alpha": 0.8},
    {"name": "t3", "bone": "ring", "shape": "polygon", "points": [[-10, 10], [-30, 24], [-48, 48], [-24, 30]], "color": "core", "alpha": 0.8},
    {"name": "core", "bone": "root", "shape": "circle", "at": [0, 0], "r": 16, "color": "core", "glow": true}
  ],
  "animations": {
    "burst": {
      "duration": 0.8,
      "bones": {
        "spin": {"rotate": [[0, 0], [0.8, -60]], "scaleX": [[0, 0.3, "smooth"], [0.35, 1.1], [0.8, 1.25]], "scaleY": [[0, 0.3, "smooth"], [0.35, 1.1], [0.8, 1.25]]},
        "ring": {"rotate": [[0, 0], [0.8, 45]], "scaleX": [[0, 0.2], [0.5, 1.4], [0.8, 1.7]], "scaleY": [[0, 0.2], [0.5, 1.4], [0.8, 1.7]]},
        "root": {"scaleX": [[0, 0.6, "smooth"], [0.3, 1.0], [0.8, 1.05]], "scaleY": [[0, 0.6, "smooth"], [0.3, 1.0], [0.8, 1.05]]}
      },
      "parts": {
        "halo": {"alpha": [[0, 0.2], [0.2, 0.9], [0.8, 0]]},
        "core": {"alpha": [[0, 1], [0.5, 0.8], [0.8, 0]]},
        "s0": {"alpha": [[0, 1], [0.55, 1], [0.8, 0]]},
        "s1": {"alpha": [[0, 1], [0.55, 1], [0.8, 0]]},
        "s2": {"alpha": [[0, 1], [0.55, 1], [0.8, 0]]},
        "s3": {"alpha": [[0, 1], [0.55, 1], [0.8, 0]]},
        "t0": {"alpha": [[0, 0.9], [0.8, 0]]},
        "t1": {"alpha": [[0, 0.9], [0.8, 0]]},
        "t2": {"alpha": [[0, 0.9], [0.8, 0]]},
        "t3": {"alpha": [[0, 0.9], [0.8, 0]]}
      }
    }
  }
})json";

// Turns one of the embedded texts into a skeleton through the general animation parser, so the
// built-in figures obey the same format rules as figures loaded from elsewhere. A mistake in the
// text therefore shows up at run time, when the figure is first requested, and not when the
// program is built. The name serves the log message and has no effect on parsing.
std::shared_ptr<const AnimationSkeleton> ParseBuiltIn(const char* text, const char* name) {
    std::string error;
    // Bones, parts and animation tracks refer to one another by name inside the text. Renaming a
    // bone such as "shoulderF" means changing its entry, the "parent" of "elbowF", the parts
    // attached to it and its tracks in the animations together. In both texts a parent is listed
    // before its children; keep that order when adding bones.
    auto sk = AnimationSkeleton::Parse(text, &error);
    // A malformed text is reported but does not stop the program. The message joins the figure's
    // name with the parser's own error text, which is the quickest way to find the broken entry in
    // a long literal.
    if (!sk) LogError(std::string("built-in figure ") + name + " is malformed: " + error);
    // This is null when parsing failed, and the result is passed on unchanged, so code that calls
    // DefaultFigure or DefaultEffect has to allow for a null pointer after an edit to the texts.
    return sk;
}

}  // namespace

// The figure's proportions are tied together by the bone offsets. The head bone sits at 62 + 26 +
// 30 = 118, and the head circle, centred 14 higher with radius 14, ends at 146, close to the
// stated height of 150. Downwards, the hip at 62 less a thigh of 30 and a foot 28 below the knee
// leaves 4, half the foot's height of 8, so the soles touch y = 0. Changing one leg length without
// the hip lifts the feet or sinks them.
std::shared_ptr<const AnimationSkeleton> AnimationView::DefaultFigure() {
    // Parsed on the first call and kept for the rest of the run; the language guarantees a single
    // initialisation even when several threads arrive together. A null result is kept as well, so
    // a malformed text is logged once and is not parsed again. When editing the clips, note that
    // "idle" and "move" end on the values they start with, which lets them repeat without a jump,
    // while "attack", "cast" and "skills" return to zero and "die" ends with the root turned by
    // 90.
    static const std::shared_ptr<const AnimationSkeleton> figure = ParseBuiltIn(kHumanoid, "humanoid");
    // Callers receive another reference to the one shared skeleton, not a copy of its data. It is
    // const, so views can share it without changing each other's figure; playback state and
    // per-view choices have to live outside it. The "ground" bone that carries the shadow has no
    // parent and no track in the six clips, so the lunge, the jump and the fall are keyed on
    // "root" without moving it.
    return figure;
}

// The effect counterpart of DefaultFigure, with its own text and a single clip, "burst", that
// lasts 0.8. Its root bone is raised to y = 60, so the halo of radius 80 reaches from -20 to 140
// before scaling. The four "s" shards are quarter turns of one shape and the four "t" shards are
// mirror images of another; edit each set as a group to keep the burst symmetrical.
std::shared_ptr<const AnimationSkeleton> AnimationView::DefaultEffect() {
    // Held separately from the humanoid, so asking for one does not parse the other, and a failure
    // in one text leaves the other usable. The ten parts have alpha tracks that reach 0 at 0.8,
    // the end of the clip, so the burst fades out completely. A part added without such a track
    // would still have its own alpha at the last frame.
    static const std::shared_ptr<const AnimationSkeleton> effect = ParseBuiltIn(kEffect, "effect");
    // The same shared object is returned on later calls, so comparing pointers is enough to tell
    // whether a view uses the built-in effect. In its data, "spin" turns to -60 while "ring" turns
    // to 45, so the two sets of shards rotate against each other, and scaleX and scaleY carry
    // equal keys to keep the shapes from being stretched.
    return effect;
}

}  // namespace engine

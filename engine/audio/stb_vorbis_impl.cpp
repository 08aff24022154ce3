// The one place stb_vorbis's decoder is compiled.
#include <stb/stb_vorbis.h>

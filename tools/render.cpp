// render: renders the instrument offline into a WAV file and a MIDI text file.
#include "tools/render_lib.h"

int main(int argc, char** argv) { return qmrender::Main(argc, argv); }

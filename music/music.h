// Module music during a full-screen run.
//
// StartMusic unpacks the audio library and the music into temporary files, sets the run's
// output volume and starts endless playback; true when music is playing. StopMusic stops it,
// restores the volume and removes the temporary files. One thread only.
#pragma once

bool StartMusic();
void StopMusic();

// The game's 640x480 picture saved as a PNG, as it is presented and without
// the overlay, when the host asks (KitTakePicture): the host names the file
// and tells the player. Nothing is done per frame: the ask is kept, the next
// present takes it.
#pragma once

// A picture was asked for and is not taken yet.
bool kitSdlPicturePending();
// Takes the asked-for picture from the frame about to be presented: called
// by the present with the window as render target, before the overlay.
void kitSdlPictureTake();
void kitSdlPictureEnd();

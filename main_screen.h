// The steps on its screen that tamboro and the Windows programs take alike
// at start-up and shut-down.
#pragma once

#include "OBGraphic.h"
#include "OBInput.h"
#include "Recovery/ob_update_screen.h"

// Makes the screen the input manager's filter and the holder of the
// provider, in message-box mode or not.
void OBJoinScreenToInput(COBUpdateScreen* screen, bool messageBoxMode, IOBInputManager* inputManager,
                         IOBInputProvider* provider);

// Opens and starts the screen, and starts the universe's drawing.
void OBStartScreen(COBUpdateScreen* screen, IOBGraphicUniverse* universe, IOBInputManager* inputManager);

// Takes the provider off the screen, closes the input and then the screen;
// releases the provider and the input manager.
void OBCloseScreenInput(COBUpdateScreen* screen, IOBInputManager* inputManager, IOBInputProvider* provider);

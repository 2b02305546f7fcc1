#include "main_screen.h"

#include "OBGuids.h"

void OBJoinScreenToInput(COBUpdateScreen* screen, bool messageBoxMode, IOBInputManager* inputManager,
                         IOBInputProvider* provider) {
    screen->SetMessageBoxMode(messageBoxMode ? TRUE : FALSE);
    inputManager->SetInputFilter(static_cast<IOBInputFilter*>(screen));
    screen->SetInputProvider(provider);
    screen->Register(Domain_InputProvider, provider);
}

void OBStartScreen(COBUpdateScreen* screen, IOBGraphicUniverse* universe, IOBInputManager* inputManager) {
    screen->Open(universe, inputManager);
    screen->Start();
    universe->Start();
}

void OBCloseScreenInput(COBUpdateScreen* screen, IOBInputManager* inputManager, IOBInputProvider* provider) {
    screen->Unregister(Domain_InputProvider);
    provider->Close();
    // The closed flag comes up inside the round that takes the console off
    // the input stack, and the provider lets that round go on before it
    // dispatches: the round must have returned before the input manager
    // closes, or both would release the console's place on the stack.
    screen->JoinInputThread();
    inputManager->Close();
    provider->Release();
    inputManager->Release();
    screen->Close();
}

/*
 * Loops over ReceiveCycle until terminated; only a std::exception leaves its message behind.
 */
#include "TIdThread.h"

void TIdThread::Execute()
{
    while (!Terminated()) {
        try {
            ReceiveCycle();
        } catch (const std::exception& e) {
            terminatingMessage_ = e.what();
            Terminate();
        } catch (...) {
            Terminate();
        }
    }
}

/*
 * Hands the process arguments to TonwickApp and returns its exit code.
 */
#include "interface/TonwickApp.h"

int main(int argc, char** argv) {
    return tonwick::TonwickApp::main(argc, argv);
}

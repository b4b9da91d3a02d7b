/*
 * Runs the platform's front as housefill, filling with FillHouseDocument.
 */
#include "app/front.h"
#include "layouts/house/house_layout.h"

int main(int argc, char** argv) {
  const app::Program program{"housefill", &layouts::house::FillHouseDocument, true};
  return app::RunFront(program, argc, argv);
}

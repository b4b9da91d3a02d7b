#include "app/console_front.h"
#include "layouts/house/house_layout.h"

int main(int argc, char** argv) {
  const app::Program program{"housefill", &layouts::house::FillHouseDocument, true};
  return app::RunConsoleFront(program, argc, argv);
}

/*
 * Runs the platform's front as objectfill, filling with FillObjectDocument.
 */
#include "app/front.h"
#include "layouts/object/object_layout.h"

int main(int argc, char** argv) {
  const app::Program program{"objectfill", &layouts::object::FillObjectDocument, false};
  return app::RunFront(program, argc, argv);
}

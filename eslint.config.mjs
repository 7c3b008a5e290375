// Lint rules for the page's own script fragments (engine/resources/page).
// The engine pastes the fragments into one page, so they share one global
// scope: what one fragment or the page writer defines, another may use. A
// name that nobody defines is a slip that would only show up as a dead
// button in a browser, so an undefined name fails the check.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import js from "@eslint/js";
import * as espree from "espree";
import globals from "globals";

const root = path.dirname(fileURLToPath(import.meta.url));
const fragmentDir = path.join(root, "engine", "resources", "page");
const ecmaVersion = 2020;

// Globals the page writer itself writes into the page's scripts, and the
// names the scripts share through window.
const writerGlobals = {
  manifest: "readonly",
  tableManifest: "readonly",
  perPage: "readonly",
  totalPages: "readonly",
  appTitle: "readonly",
  htmlPaginationPage: "readonly",
  htmlPaginationOf: "readonly",
  folderSeparator: "readonly",
  ownFolderLabel: "readonly",
  imageBase: "readonly",
  navBusy: "writable",
  openByIndex: "readonly",
  showPage: "writable",
  currentPage: "writable",
};

// Every name a fragment declares at its top level is visible to the others.
function fragmentGlobals() {
  const names = {};
  for (const file of fs.readdirSync(fragmentDir)) {
    if (!file.endsWith(".js")) continue;
    const text = fs.readFileSync(path.join(fragmentDir, file), "utf8");
    let program;
    try {
      program = espree.parse(text, { ecmaVersion, sourceType: "script" });
    } catch {
      continue;  // ESLint reports the syntax error on that file itself.
    }
    for (const node of program.body) {
      if (node.type === "FunctionDeclaration" && node.id) {
        names[node.id.name] = "writable";
      } else if (node.type === "VariableDeclaration") {
        for (const d of node.declarations) {
          if (d.id.type === "Identifier") names[d.id.name] = "writable";
        }
      }
    }
  }
  return names;
}

export default [
  {
    files: ["engine/resources/page/*.js", "tests/fragments/fixtures/*.js"],
    ...js.configs.recommended,
    languageOptions: {
      ecmaVersion,
      sourceType: "script",
      globals: {
        ...globals.browser,
        $: "readonly",
        jQuery: "readonly",
        ...fragmentGlobals(),
        ...writerGlobals,
      },
    },
    rules: {
      ...js.configs.recommended.rules,
      "no-undef": "error",
      // Top-level names are the fragments' shared interface, used elsewhere.
      "no-unused-vars": ["error", { vars: "local", args: "none",
                                    caughtErrors: "none" }],
      // A name that cannot be decoded stays as it is, on purpose.
      "no-empty": ["error", { allowEmptyCatch: true }],
      // A fragment defines names that the shared list also holds.
      "no-redeclare": ["error", { builtinGlobals: false }],
    },
  },
];

// Type-checks only while the playground's global declarations (web/pushwren.d.ts, for a page that
// loads the client as a plain script, as the playground serves them) declare the same client as
// the installed package, whose types packing made from them: each entry is true only when its two
// types are identical.
import type * as Package from "@pushwren/page";

type Same<A, B> = (<T>() => T extends A ? 1 : 2) extends <T>() => T extends B ? 1 : 2 ? true : false;

export const same: [
  Same<Package.PushwrenInfo, PushwrenInfo>,
  Same<Package.PushwrenSuccess, PushwrenSuccess>,
  Same<Package.PushwrenFailure, PushwrenFailure>,
  Same<Package.PushwrenTagsAnswer, PushwrenTagsAnswer>,
  Same<Package.PushwrenMap, PushwrenMap>,
  Same<Package.PushwrenCommands, PushwrenCommands>,
  Same<Package.PushwrenInAppMessageClick, PushwrenInAppMessageClick>,
  Same<Package.PushwrenEvents, PushwrenEvents>,
  Same<Package.PushwrenClient, PushwrenClient>,
  Same<typeof Package.Pushwren, typeof Pushwren>,
  Same<Window["Pushwren"], PushwrenClient>,
] = [true, true, true, true, true, true, true, true, true, true, true];

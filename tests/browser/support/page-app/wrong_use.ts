// Must not type-check: each line misuses the client, and the error names the misused part.
import { Pushwren, type PushwrenInfo } from "@pushwren/page";

const wrongPath: Promise<PushwrenInfo> = Pushwren.call("/tags/get");
Pushwren.call("/tags/set", { tag: { a: "1" } });
Pushwren.on("infos", () => {});
Pushwren.call("/login", { externalID: "x" });
Pushwren.call("/tag/get");

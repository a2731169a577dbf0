// A shop's day through a client generated from the API document (openapi-typescript types,
// openapi-fetch calls): onboarding, a product with a variant and one added later, stock, an order of three lines, a
// payment split over two methods, a refund, a report and a file upload. Every call and every
// value read is typed by the document; the script holds no cast.
//
//   node shop_day.js BASE_URL
import createClient from "openapi-fetch";
import type { components, paths } from "./api.js";

// The two things of node the script uses, declared rather than taken from @types/node.
declare const process: { argv: string[]; exit(code: number): never };

type OrderItem = components["schemas"]["OrderItemResponse"];
type UploadForm =
  paths["/api/v1/files/upload"]["post"]["requestBody"]["content"]["multipart/form-data"];

const baseUrl = process.argv[2] ?? "http://127.0.0.1:8080";
const api = createClient<paths>({ baseUrl });

function must<T>(value: T | undefined | null, what: string): T {
  if (value === undefined || value === null) throw new Error(`${what}: no value`);
  return value;
}

function today(): string {
  const d = new Date();
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(d.getUTCDate())}-${two(d.getUTCMonth() + 1)}-${d.getUTCFullYear()}`;
}

async function main(): Promise<void> {
  const stamp = Date.now();
  const email = `owner-${stamp}@shop.example`;
  const password = "day-one-secret";

  const onboarded = await api.POST("/api/v1/organizations", {
    body: {
      organization_name: `Corner Cafe ${stamp}`,
      plan_type: "basic",
      admin_name: "Owner",
      admin_email: email,
      admin_password: password,
      outlet_name: "Main Street",
      outlet_currency: "USD",
    },
  });
  const organization = must(onboarded.data?.data, "onboarding");
  const outletId = organization.default_outlet.id;

  const login = await api.POST("/api/v1/auth/login", { body: { email, password } });
  const token = must(login.data?.data, "sign-in").token;
  const headers = { Authorization: `Bearer ${token}` };

  const category = must(
    (await api.POST("/api/v1/categories", { headers, body: { name: "Drinks" } })).data?.data,
    "category",
  );
  const product = must(
    (
      await api.POST("/api/v1/products", {
        headers,
        body: {
          category_id: category.id,
          name: "Latte",
          price: 4.5,
          cost: 1.2,
          variants: [{ name: "Large", price_modifier: 1 }],
        },
      })
    ).data?.data,
    "product",
  );
  const variant = must(product.variants?.[0], "variant");
  const added = must(
    (
      await api.POST("/api/v1/products/{id}/variants", {
        headers,
        params: { path: { id: product.id } },
        body: { name: "Oat", price_modifier: 0.5 },
      })
    ).data?.data,
    "added variant",
  );

  const stocked = must(
    (
      await api.POST("/api/v1/inventory", {
        headers,
        body: { outlet_id: outletId, product_id: product.id, quantity: 20, reorder_level: 5 },
      })
    ).data?.data,
    "stock record",
  );
  const adjusted = must(
    (
      await api.POST("/api/v1/inventory/adjust", {
        headers,
        body: { product_id: product.id, outlet_id: outletId, delta: 10, reason: "delivery" },
      })
    ).data?.data,
    "stock adjustment",
  );

  const method = async (name: string, type: "cash" | "card") =>
    must(
      (await api.POST("/api/v1/payment-methods", { headers, body: { organization_id: organization.organization.id, name, type } }))
        .data?.data,
      `payment method ${name}`,
    );
  const cash = await method("Cash", "cash");
  const card = await method("Card", "card");

  const order = must(
    (
      await api.POST("/api/v1/orders", {
        headers,
        body: {
          outlet_id: outletId,
          order_type: "dine_in",
          table_number: "4",
          order_items: [
            { product_id: product.id, quantity: 2 },
            { product_id: product.id, product_variant_id: variant.id, quantity: 1 },
            { product_id: product.id, product_variant_id: added.id, quantity: 1, notes: "oat milk" },
          ],
        },
      })
    ).data?.data,
    "order",
  );
  const lines: OrderItem[] = must(order.order_items, "order lines");
  if (lines.length !== 3) throw new Error(`order has ${lines.length} lines`);

  // The total split over the two methods, each part allotted to the lines it pays.
  const firstPart = lines[0].total_price;
  const secondPart = order.total_amount - firstPart;
  const first = must(
    (
      await api.POST("/api/v1/payments", {
        headers,
        params: { header: { "Idempotency-Key": `pay-1-${stamp}` } },
        body: {
          order_id: order.id,
          payment_method_id: cash.id,
          amount: firstPart,
          split_number: 1,
          split_total: 2,
          payment_order_items: [{ order_item_id: lines[0].id, amount: firstPart }],
        },
      })
    ).data?.data,
    "first payment",
  );
  const second = must(
    (
      await api.POST("/api/v1/payments", {
        headers,
        params: { header: { "Idempotency-Key": `pay-2-${stamp}` } },
        body: {
          order_id: order.id,
          payment_method_id: card.id,
          amount: secondPart,
          split_number: 2,
          split_total: 2,
          payment_order_items: lines.slice(1).map((line: OrderItem) => ({
            order_item_id: line.id,
            amount: line.total_price,
          })),
        },
      })
    ).data?.data,
    "second payment",
  );
  const allotted = (second.payment_order_items ?? []).length;

  const refund = await api.POST("/api/v1/payments/{id}/refund", {
    headers,
    params: { path: { id: first.id }, header: { "Idempotency-Key": `refund-${stamp}` } },
    body: { refund_amount: firstPart, reason: "spilled" },
  });
  if (!refund.data?.success) throw new Error("refund refused");

  const report = must(
    (
      await api.GET("/api/v1/analytics/sales", {
        headers,
        params: { query: { date_from: today(), date_to: today(), group_by: "day" } },
      })
    ).data?.data,
    "sales report",
  );

  const upload = await api.POST("/api/v1/files/upload", {
    headers,
    body: { file: "till receipt of the day\n", file_type: "document", is_public: false },
    bodySerializer(body: UploadForm) {
      const form = new FormData();
      form.append("file", new Blob([body.file], { type: "text/plain" }), "receipt.txt");
      form.append("file_type", body.file_type);
      return form;
    },
  });
  const file = must(upload.data?.data, "upload");

  console.log(
    JSON.stringify({
      organization: organization.organization.name,
      product: product.name,
      variants: [variant.name, added.name],
      stock: adjusted.quantity,
      stock_record: stocked.id,
      order: order.order_number,
      lines: lines.length,
      payments: [first.amount, second.amount],
      allotted_lines: allotted,
      refunded: firstPart,
      report_sales: report.summary.total_sales,
      report_orders: report.summary.total_orders,
      file: file.file_name,
    }),
  );
}

main().catch((err: unknown) => {
  console.error(err);
  process.exit(1);
});

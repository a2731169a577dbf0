-- Korvel POS database schema (PostgreSQL 13 or later).
--
-- Apply with:  psql -v ON_ERROR_STOP=1 -f db/schema.sql
-- Safe to apply again to a database that already has it: every object is
-- created only when missing. The service itself never creates or alters
-- tables, so this file must have been applied before the service starts.
--
-- Conventions:
--   * every id is a uuid defaulting to gen_random_uuid() (built in since 13);
--   * created_at / updated_at carry no default: the service writes them;
--   * money is numeric(10,2); integer counts and quantities are bigint.
--
-- Relations are deliberately NOT declared as foreign keys.
-- Deletes are physical, and whether a delete is allowed (a category with
-- products, a product with stock or order lines, the default customer) is a
-- business rule the service checks itself. Everything else must go through
-- as asked: deleting an organization, an outlet, a user, a customer that
-- orders still name, or a payment method that payments still name. A
-- database-level refusal (RESTRICT) or cascade would change those outcomes,
-- so none of these references is enforced here:
--   outlets, users, categories, products, customers, payment_methods,
--   orders, order_sequences, inventory_movements, files -> organizations;
--   users, orders, inventory, order_sequences, inventory_movements,
--   outlet_settings -> outlets;
--   products -> categories; product_variants, inventory, order_items,
--   inventory_movements -> products; order_items -> product_variants;
--   orders -> users / customers; order_items, payments,
--   inventory_movements -> orders; payments -> payment_methods;
--   payment_order_items -> payments / order_items;
--   inventory_movements -> payments / users.
-- Every column used for such a lookup has an index instead. The one check made
-- on order_items and payments -> orders is at insert (and on a move to another
-- order), by the triggers that copy the order's values onto them (Reports
-- below); deleting an order still goes through.

BEGIN;

-- "already exists, skipping" notices are expected on a re-run.
SET LOCAL client_min_messages = warning;

-- ---------------------------------------------------------------------------
-- Tenants, outlets and staff
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS organizations (
    id            uuid         NOT NULL DEFAULT gen_random_uuid(),
    name          varchar(255) NOT NULL,
    email         varchar(255),
    phone_number  varchar(20),
    plan_type     varchar(50)  NOT NULL,
    created_at    timestamptz,
    updated_at    timestamptz,
    CONSTRAINT organizations_pkey PRIMARY KEY (id)
);

-- Stable paging of the organization list.
CREATE INDEX IF NOT EXISTS idx_organizations_created_at_id
    ON organizations (created_at, id);

CREATE TABLE IF NOT EXISTS outlets (
    id               uuid         NOT NULL DEFAULT gen_random_uuid(),
    organization_id  uuid         NOT NULL,
    name             varchar(255) NOT NULL,
    address          text,
    timezone         varchar(50),
    currency         varchar(3)   DEFAULT 'USD',
    tax_rate         numeric(5,4) DEFAULT 0.0000,
    is_active        boolean      DEFAULT true,
    created_at       timestamptz,
    updated_at       timestamptz,
    CONSTRAINT outlets_pkey PRIMARY KEY (id)
);

CREATE INDEX IF NOT EXISTS idx_outlets_organization_id
    ON outlets (organization_id);
-- Stable paging of an organization's outlets.
CREATE INDEX IF NOT EXISTS idx_outlets_organization_created_at_id
    ON outlets (organization_id, created_at, id);

CREATE TABLE IF NOT EXISTS outlet_settings (
    id          uuid         NOT NULL DEFAULT gen_random_uuid(),
    outlet_id   uuid         NOT NULL,
    key         varchar(255) NOT NULL,
    value       text,
    created_at  timestamptz,
    updated_at  timestamptz,
    CONSTRAINT outlet_settings_pkey PRIMARY KEY (id)
);

CREATE INDEX IF NOT EXISTS idx_outlet_settings_outlet_id
    ON outlet_settings (outlet_id);
CREATE INDEX IF NOT EXISTS idx_outlet_settings_key
    ON outlet_settings (key);
-- One value per outlet and key, so two concurrent first writes of a key cannot leave two rows.
CREATE UNIQUE INDEX IF NOT EXISTS uq_outlet_settings_outlet_key
    ON outlet_settings (outlet_id, key);

CREATE TABLE IF NOT EXISTS users (
    id               uuid         NOT NULL DEFAULT gen_random_uuid(),
    organization_id  uuid         NOT NULL,
    outlet_id        uuid,
    name             varchar(255) NOT NULL,
    email            varchar(255) NOT NULL,
    password_hash    varchar(255) NOT NULL,
    role             varchar(50)  NOT NULL,
    permissions      jsonb        DEFAULT '{}'::jsonb,
    is_active        boolean      DEFAULT true,
    created_at       timestamptz,
    updated_at       timestamptz,
    CONSTRAINT users_pkey PRIMARY KEY (id)
);

CREATE INDEX IF NOT EXISTS idx_users_organization_id
    ON users (organization_id);
CREATE INDEX IF NOT EXISTS idx_users_outlet_id
    ON users (outlet_id);
-- Sign-in looks a user up by e-mail alone, so an address may belong to one user in the whole system.
CREATE UNIQUE INDEX IF NOT EXISTS uq_users_email
    ON users (email);
-- Stable paging of an organization's users.
CREATE INDEX IF NOT EXISTS idx_users_organization_created_at_id
    ON users (organization_id, created_at, id);

-- ---------------------------------------------------------------------------
-- Catalog
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS categories (
    id               uuid         NOT NULL DEFAULT gen_random_uuid(),
    organization_id  uuid         NOT NULL,
    name             varchar(255) NOT NULL,
    description      text,
    business_type    varchar(50)  DEFAULT 'restaurant',
    metadata         jsonb        DEFAULT '{}'::jsonb,
    created_at       timestamptz,
    updated_at       timestamptz,
    CONSTRAINT categories_pkey PRIMARY KEY (id)
);

CREATE INDEX IF NOT EXISTS idx_categories_organization_id
    ON categories (organization_id);
-- Category names are unique within an organization; settles concurrent creates the name check lets through.
CREATE UNIQUE INDEX IF NOT EXISTS uq_categories_organization_name
    ON categories (organization_id, name);
-- Stable paging of an organization's categories.
CREATE INDEX IF NOT EXISTS idx_categories_organization_created_at_id
    ON categories (organization_id, created_at, id);

CREATE TABLE IF NOT EXISTS products (
    id               uuid          NOT NULL DEFAULT gen_random_uuid(),
    organization_id  uuid          NOT NULL,
    category_id      uuid          NOT NULL,
    sku              varchar(100),
    name             varchar(255)  NOT NULL,
    description      text,
    price            numeric(10,2) NOT NULL,
    cost             numeric(10,2) DEFAULT 0.00,
    business_type    varchar(50)   DEFAULT 'restaurant',
    image_url        varchar(500),
    printer_type     varchar(50)   DEFAULT 'kitchen',
    metadata         jsonb         DEFAULT '{}'::jsonb,
    is_active        boolean       DEFAULT true,
    created_at       timestamptz,
    updated_at       timestamptz,
    CONSTRAINT products_pkey PRIMARY KEY (id)
);

CREATE INDEX IF NOT EXISTS idx_products_organization_id
    ON products (organization_id);
CREATE INDEX IF NOT EXISTS idx_products_category_id
    ON products (category_id);
CREATE INDEX IF NOT EXISTS idx_products_sku
    ON products (sku);
-- A real SKU is unique within an organization; products without one (null or empty text) never collide.
CREATE UNIQUE INDEX IF NOT EXISTS uq_products_organization_sku
    ON products (organization_id, sku)
    WHERE sku IS NOT NULL AND sku <> '';
-- Product names are unique within an organization; settles concurrent creates the name check lets through.
CREATE UNIQUE INDEX IF NOT EXISTS uq_products_organization_name
    ON products (organization_id, name);
-- Stable paging of an organization's products.
CREATE INDEX IF NOT EXISTS idx_products_organization_created_at_id
    ON products (organization_id, created_at, id);

CREATE TABLE IF NOT EXISTS product_variants (
    id              uuid          NOT NULL DEFAULT gen_random_uuid(),
    product_id      uuid          NOT NULL,
    name            varchar(255)  NOT NULL,
    price_modifier  numeric(10,2) DEFAULT 0.00,
    cost            numeric(10,2) DEFAULT 0.00,
    metadata        jsonb         DEFAULT '{}'::jsonb,
    created_at      timestamptz,
    updated_at      timestamptz,
    CONSTRAINT product_variants_pkey PRIMARY KEY (id)
);

CREATE INDEX IF NOT EXISTS idx_product_variants_product_id
    ON product_variants (product_id);
-- Variant names are unique within their product (exact, case-sensitive).
CREATE UNIQUE INDEX IF NOT EXISTS uq_product_variants_product_name
    ON product_variants (product_id, name);

-- ---------------------------------------------------------------------------
-- Stock
-- ---------------------------------------------------------------------------

-- The stock of one product in one outlet; has no created_at.
CREATE TABLE IF NOT EXISTS inventory (
    id             uuid        NOT NULL DEFAULT gen_random_uuid(),
    outlet_id      uuid        NOT NULL,
    product_id     uuid        NOT NULL,
    quantity       bigint      NOT NULL DEFAULT 0,
    reorder_level  bigint      DEFAULT 0,
    updated_at     timestamptz,
    CONSTRAINT inventory_pkey PRIMARY KEY (id)
);

CREATE INDEX IF NOT EXISTS idx_inventory_outlet_id
    ON inventory (outlet_id);
CREATE INDEX IF NOT EXISTS idx_inventory_product_id
    ON inventory (product_id);
-- One stock record per product and outlet, so two concurrent first stock changes cannot create two.
CREATE UNIQUE INDEX IF NOT EXISTS uq_inventory_product_outlet
    ON inventory (product_id, outlet_id);

-- The stock ledger: rows are only inserted, so there is no updated_at.
CREATE TABLE IF NOT EXISTS inventory_movements (
    id                 uuid          NOT NULL DEFAULT gen_random_uuid(),
    organization_id    uuid          NOT NULL,
    outlet_id          uuid          NOT NULL,
    product_id         uuid          NOT NULL,
    movement_type      varchar(50)   NOT NULL,
    quantity           bigint        NOT NULL,
    previous_quantity  bigint        NOT NULL,
    new_quantity       bigint        NOT NULL,
    unit_cost          numeric(10,2) DEFAULT 0.00,
    total_cost         numeric(10,2) DEFAULT 0.00,
    reference_type     varchar(50),
    reference_id       uuid,
    order_id           uuid,
    payment_id         uuid,
    user_id            uuid          NOT NULL,
    reason             varchar(255),
    notes              text,
    metadata           jsonb         DEFAULT '{}'::jsonb,
    created_at         timestamptz,
    applied_quantity   bigint,
    CONSTRAINT inventory_movements_pkey PRIMARY KEY (id)
);

-- The change a row really made to the stock record (new minus previous stock): a sale that
-- meets a shortfall records the units sold in quantity but takes only what the stock held, so
-- refunds put back no more than this. Empty on rows written before it was kept, which count
-- as quantity.
ALTER TABLE inventory_movements ADD COLUMN IF NOT EXISTS applied_quantity bigint;

CREATE INDEX IF NOT EXISTS idx_inventory_movements_organization_id
    ON inventory_movements (organization_id);
CREATE INDEX IF NOT EXISTS idx_inventory_movements_outlet_id
    ON inventory_movements (outlet_id);
CREATE INDEX IF NOT EXISTS idx_inventory_movements_product_id
    ON inventory_movements (product_id);
CREATE INDEX IF NOT EXISTS idx_inventory_movements_reference_id
    ON inventory_movements (reference_id);
CREATE INDEX IF NOT EXISTS idx_inventory_movements_order_id
    ON inventory_movements (order_id);
CREATE INDEX IF NOT EXISTS idx_inventory_movements_payment_id
    ON inventory_movements (payment_id);
CREATE INDEX IF NOT EXISTS idx_inventory_movements_user_id
    ON inventory_movements (user_id);
-- Ledger list of an organization, newest first, optionally between two dates.
CREATE INDEX IF NOT EXISTS idx_inventory_movements_organization_created_at
    ON inventory_movements (organization_id, created_at);
-- Movement history of one product in one outlet, newest first.
CREATE INDEX IF NOT EXISTS idx_inventory_movements_product_outlet_created_at
    ON inventory_movements (product_id, outlet_id, created_at);
-- Rows written by one payment or refund.
CREATE INDEX IF NOT EXISTS idx_inventory_movements_reference_type_reference_id
    ON inventory_movements (reference_type, reference_id);

-- ---------------------------------------------------------------------------
-- Customers and files
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS customers (
    id               uuid         NOT NULL DEFAULT gen_random_uuid(),
    organization_id  uuid         NOT NULL,
    name             varchar(255) NOT NULL,
    email            varchar(255),
    phone            varchar(20),
    address          varchar(500),
    is_default       boolean      DEFAULT false,
    is_active        boolean      DEFAULT true,
    metadata         jsonb        DEFAULT '{}'::jsonb,
    created_at       timestamptz,
    updated_at       timestamptz,
    CONSTRAINT customers_pkey PRIMARY KEY (id)
);

CREATE INDEX IF NOT EXISTS idx_customers_organization_id
    ON customers (organization_id);
-- Customers of two businesses are different records, so an e-mail is unique per organization only (nulls never collide).
CREATE UNIQUE INDEX IF NOT EXISTS uq_customers_organization_email
    ON customers (organization_id, email);
-- Lookup of an organization's default (walk-in) customer.
CREATE INDEX IF NOT EXISTS idx_customers_organization_is_default
    ON customers (organization_id, is_default);
-- Customer list of an organization, newest first by default.
CREATE INDEX IF NOT EXISTS idx_customers_organization_created_at_id
    ON customers (organization_id, created_at, id);

-- Metadata of uploaded objects. Files are read by id, by file name and listed per
-- organization and per uploader.
CREATE TABLE IF NOT EXISTS files (
    id               uuid         NOT NULL DEFAULT gen_random_uuid(),
    organization_id  uuid         NOT NULL,
    user_id          uuid         NOT NULL,
    file_name        varchar(255) NOT NULL,
    original_name    varchar(255) NOT NULL,
    file_url         varchar(500) NOT NULL,
    file_size        bigint       NOT NULL,
    mime_type        varchar(100) NOT NULL,
    file_type        varchar(50)  NOT NULL,
    upload_path      varchar(500) NOT NULL,
    is_public        boolean      DEFAULT true,
    metadata         jsonb,
    created_at       timestamptz,
    updated_at       timestamptz,
    CONSTRAINT files_pkey PRIMARY KEY (id)
);

-- Every upload checks its object key against the stored file names.
CREATE INDEX IF NOT EXISTS idx_files_file_name
    ON files (file_name);
-- The organization's and the uploader's file lists.
CREATE INDEX IF NOT EXISTS idx_files_organization_created_at_id
    ON files (organization_id, created_at, id);
CREATE INDEX IF NOT EXISTS idx_files_user_created_at_id
    ON files (user_id, created_at, id);

-- ---------------------------------------------------------------------------
-- Sales
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS payment_methods (
    id               uuid         NOT NULL DEFAULT gen_random_uuid(),
    organization_id  uuid         NOT NULL,
    name             varchar(100) NOT NULL,
    type             varchar(50)  NOT NULL,
    processor        varchar(100),
    configuration    jsonb        DEFAULT '{}'::jsonb,
    is_active        boolean      DEFAULT true,
    created_at       timestamptz,
    updated_at       timestamptz,
    CONSTRAINT payment_methods_pkey PRIMARY KEY (id)
);

CREATE INDEX IF NOT EXISTS idx_payment_methods_organization_id
    ON payment_methods (organization_id);
-- Name lookups only: concurrent creates of one name are allowed to both succeed, so no unique index.
CREATE INDEX IF NOT EXISTS idx_payment_methods_organization_name
    ON payment_methods (organization_id, name);
-- Stable paging of an organization's payment methods.
CREATE INDEX IF NOT EXISTS idx_payment_methods_organization_created_at_id
    ON payment_methods (organization_id, created_at, id);

CREATE TABLE IF NOT EXISTS orders (
    id               uuid          NOT NULL DEFAULT gen_random_uuid(),
    organization_id  uuid          NOT NULL,
    outlet_id        uuid          NOT NULL,
    user_id          uuid          NOT NULL,
    customer_id      uuid,
    order_number     varchar(50)   NOT NULL,
    table_number     varchar(20),
    order_type       varchar(50)   NOT NULL,
    status           varchar(50)   DEFAULT 'pending',
    subtotal         numeric(10,2) NOT NULL,
    tax_amount       numeric(10,2) NOT NULL,
    discount_amount  numeric(10,2) DEFAULT 0.00,
    total_amount     numeric(10,2) NOT NULL,
    total_cost       numeric(10,2) DEFAULT 0.00,
    payment_status   varchar(50)   DEFAULT 'pending',
    refund_amount    numeric(10,2) DEFAULT 0.00,
    is_void          boolean       DEFAULT false,
    is_refund        boolean       DEFAULT false,
    void_reason      varchar(255),
    voided_at        timestamptz,
    voided_by        uuid,
    refund_reason    varchar(255),
    refunded_at      timestamptz,
    refunded_by      uuid,
    metadata         jsonb         DEFAULT '{}'::jsonb,
    created_at       timestamptz,
    updated_at       timestamptz,
    CONSTRAINT orders_pkey PRIMARY KEY (id)
);

CREATE INDEX IF NOT EXISTS idx_orders_organization_id
    ON orders (organization_id);
CREATE INDEX IF NOT EXISTS idx_orders_outlet_id
    ON orders (outlet_id);
CREATE INDEX IF NOT EXISTS idx_orders_user_id
    ON orders (user_id);
CREATE INDEX IF NOT EXISTS idx_orders_customer_id
    ON orders (customer_id);
-- Lookup by number alone.
CREATE INDEX IF NOT EXISTS idx_orders_order_number
    ON orders (order_number);
-- Numbers restart each month per outlet and name neither outlet nor organization, so they are unique per outlet only.
CREATE UNIQUE INDEX IF NOT EXISTS uq_orders_outlet_order_number
    ON orders (outlet_id, order_number);
-- Order list (newest first) and the period reports of an organization.
CREATE INDEX IF NOT EXISTS idx_orders_organization_created_at
    ON orders (organization_id, created_at);
-- The list filters a back office uses daily, each newest first within one organization.
CREATE INDEX IF NOT EXISTS idx_orders_organization_outlet_created_at
    ON orders (organization_id, outlet_id, created_at);
CREATE INDEX IF NOT EXISTS idx_orders_organization_status_created_at
    ON orders (organization_id, status, created_at);
CREATE INDEX IF NOT EXISTS idx_orders_organization_payment_status_created_at
    ON orders (organization_id, payment_status, created_at);
CREATE INDEX IF NOT EXISTS idx_orders_organization_customer_created_at
    ON orders (organization_id, customer_id, created_at);
CREATE INDEX IF NOT EXISTS idx_orders_organization_order_number
    ON orders (organization_id, order_number);

CREATE TABLE IF NOT EXISTS order_items (
    id                     uuid          NOT NULL DEFAULT gen_random_uuid(),
    order_id               uuid          NOT NULL,
    product_id             uuid          NOT NULL,
    product_variant_id     uuid,
    quantity               bigint        NOT NULL,
    unit_price             numeric(10,2) NOT NULL,
    total_price            numeric(10,2) NOT NULL,
    unit_cost              numeric(10,2) DEFAULT 0.00,
    total_cost             numeric(10,2) DEFAULT 0.00,
    refund_amount          numeric(10,2) DEFAULT 0.00,
    refund_quantity        bigint        DEFAULT 0,
    is_partially_refunded  boolean       DEFAULT false,
    is_fully_refunded      boolean       DEFAULT false,
    refund_reason          varchar(255),
    refunded_at            timestamptz,
    refunded_by            uuid,
    modifiers              jsonb         DEFAULT '[]'::jsonb,
    notes                  varchar(500),
    metadata               jsonb         DEFAULT '{}'::jsonb,
    status                 varchar(50)   DEFAULT 'pending',
    created_at             timestamptz,
    updated_at             timestamptz,
    CONSTRAINT order_items_pkey PRIMARY KEY (id)
);

CREATE INDEX IF NOT EXISTS idx_order_items_order_id
    ON order_items (order_id);
CREATE INDEX IF NOT EXISTS idx_order_items_product_id
    ON order_items (product_id);
CREATE INDEX IF NOT EXISTS idx_order_items_product_variant_id
    ON order_items (product_variant_id);

-- The running order number of one outlet in one month.
CREATE TABLE IF NOT EXISTS order_sequences (
    id               uuid        NOT NULL DEFAULT gen_random_uuid(),
    organization_id  uuid        NOT NULL,
    outlet_id        uuid        NOT NULL,
    year             bigint      NOT NULL,
    month            bigint      NOT NULL,
    sequence_number  bigint      NOT NULL DEFAULT 0,
    created_at       timestamptz,
    updated_at       timestamptz,
    CONSTRAINT order_sequences_pkey PRIMARY KEY (id)
);

CREATE INDEX IF NOT EXISTS idx_order_sequences_organization_id
    ON order_sequences (organization_id);
CREATE INDEX IF NOT EXISTS idx_order_sequences_outlet_id
    ON order_sequences (outlet_id);
-- One counter per outlet and month, so the first orders of a month cannot create two counters.
CREATE UNIQUE INDEX IF NOT EXISTS uq_order_sequences_org_outlet_period
    ON order_sequences (organization_id, outlet_id, year, month);

CREATE TABLE IF NOT EXISTS payments (
    id                 uuid          NOT NULL DEFAULT gen_random_uuid(),
    order_id           uuid          NOT NULL,
    payment_method_id  uuid          NOT NULL,
    amount             numeric(10,2) NOT NULL,
    status             varchar(50)   DEFAULT 'pending',
    transaction_id     varchar(255),
    split_number       bigint        DEFAULT 1,
    split_total        bigint        DEFAULT 1,
    split_description  varchar(255),
    refund_amount      numeric(10,2) DEFAULT 0.00,
    refund_reason      varchar(255),
    refunded_at        timestamptz,
    refunded_by        uuid,
    metadata           jsonb         DEFAULT '{}'::jsonb,
    created_at         timestamptz,
    updated_at         timestamptz,
    CONSTRAINT payments_pkey PRIMARY KEY (id)
);

CREATE INDEX IF NOT EXISTS idx_payments_order_id
    ON payments (order_id);
CREATE INDEX IF NOT EXISTS idx_payments_payment_method_id
    ON payments (payment_method_id);

-- The part of a payment allotted to one order line.
CREATE TABLE IF NOT EXISTS payment_order_items (
    id             uuid          NOT NULL DEFAULT gen_random_uuid(),
    payment_id     uuid          NOT NULL,
    order_item_id  uuid          NOT NULL,
    amount         numeric(10,2) NOT NULL,
    created_at     timestamptz,
    updated_at     timestamptz,
    CONSTRAINT payment_order_items_pkey PRIMARY KEY (id)
);

CREATE INDEX IF NOT EXISTS idx_payment_order_items_payment_id
    ON payment_order_items (payment_id);
CREATE INDEX IF NOT EXISTS idx_payment_order_items_order_item_id
    ON payment_order_items (order_item_id);

-- Reports. Each report reads one organization's orders, lines or payments of one range of
-- time, so each table has one index on (organization, time) that holds every column the
-- report statements read, and the statements never visit the table rows.
CREATE INDEX IF NOT EXISTS idx_orders_report
    ON orders (organization_id, created_at)
    INCLUDE (id, outlet_id, customer_id, status, payment_status, is_void, is_refund,
             total_amount, tax_amount, discount_amount, total_cost);
-- The few voided orders of a range, whose lines the line reports leave out.
CREATE INDEX IF NOT EXISTS idx_orders_report_void
    ON orders (organization_id, created_at) WHERE is_void IS NOT FALSE;

-- Copies of the order's organization and creation time on its lines, and of the order's
-- organization on its payments: they let the reports find a period's lines and payments by a
-- range scan instead of one lookup per order. The database keeps them, whoever writes the
-- rows (the service, an import, a restore, another program): the triggers below fill them
-- from the order on insert and whenever a row moves to another order, and carry a change of
-- the order's organization or creation time over to its lines and payments. A line or
-- payment whose order does not exist is refused.
ALTER TABLE order_items ADD COLUMN IF NOT EXISTS organization_id uuid;
ALTER TABLE order_items ADD COLUMN IF NOT EXISTS order_created_at timestamptz;
ALTER TABLE payments ADD COLUMN IF NOT EXISTS organization_id uuid;

-- Rows written before the triggers existed, or while they were disabled; a no-op once every
-- row carries its order's values.
UPDATE order_items oi
   SET organization_id = o.organization_id, order_created_at = o.created_at
  FROM orders o
 WHERE o.id = oi.order_id
   AND (oi.organization_id, oi.order_created_at) IS DISTINCT FROM (o.organization_id, o.created_at);
UPDATE payments p
   SET organization_id = o.organization_id
  FROM orders o
 WHERE o.id = p.order_id AND p.organization_id IS DISTINCT FROM o.organization_id;

-- The order row is read FOR SHARE: a concurrent change of its organization or creation time
-- waits until this row is committed, and its own update of the copies then includes it.
CREATE OR REPLACE FUNCTION order_items_copy_order() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  SELECT o.organization_id, o.created_at INTO NEW.organization_id, NEW.order_created_at
    FROM orders o WHERE o.id = NEW.order_id FOR SHARE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'order % of order item % does not exist', NEW.order_id, NEW.id
      USING ERRCODE = 'foreign_key_violation';
  END IF;
  RETURN NEW;
END $$;

CREATE OR REPLACE FUNCTION payments_copy_order() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  SELECT o.organization_id INTO NEW.organization_id
    FROM orders o WHERE o.id = NEW.order_id FOR SHARE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'order % of payment % does not exist', NEW.order_id, NEW.id
      USING ERRCODE = 'foreign_key_violation';
  END IF;
  RETURN NEW;
END $$;

CREATE OR REPLACE FUNCTION orders_update_copies() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE order_items
     SET organization_id = NEW.organization_id, order_created_at = NEW.created_at
   WHERE order_id = NEW.id;
  IF NEW.organization_id IS DISTINCT FROM OLD.organization_id THEN
    UPDATE payments SET organization_id = NEW.organization_id WHERE order_id = NEW.id;
  END IF;
  RETURN NULL;
END $$;

-- Updates that leave the order and the copies alone (every update the service makes) do not
-- call the functions at all.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = 'order_items'::regclass
                 AND tgname = 'order_items_copy_order_on_insert') THEN
    CREATE TRIGGER order_items_copy_order_on_insert
      BEFORE INSERT ON order_items
      FOR EACH ROW EXECUTE FUNCTION order_items_copy_order();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = 'order_items'::regclass
                 AND tgname = 'order_items_copy_order_on_update') THEN
    CREATE TRIGGER order_items_copy_order_on_update
      BEFORE UPDATE OF order_id, organization_id, order_created_at ON order_items
      FOR EACH ROW
      WHEN (OLD.order_id IS DISTINCT FROM NEW.order_id
            OR OLD.organization_id IS DISTINCT FROM NEW.organization_id
            OR OLD.order_created_at IS DISTINCT FROM NEW.order_created_at)
      EXECUTE FUNCTION order_items_copy_order();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = 'payments'::regclass
                 AND tgname = 'payments_copy_order_on_insert') THEN
    CREATE TRIGGER payments_copy_order_on_insert
      BEFORE INSERT ON payments
      FOR EACH ROW EXECUTE FUNCTION payments_copy_order();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = 'payments'::regclass
                 AND tgname = 'payments_copy_order_on_update') THEN
    CREATE TRIGGER payments_copy_order_on_update
      BEFORE UPDATE OF order_id, organization_id ON payments
      FOR EACH ROW
      WHEN (OLD.order_id IS DISTINCT FROM NEW.order_id
            OR OLD.organization_id IS DISTINCT FROM NEW.organization_id)
      EXECUTE FUNCTION payments_copy_order();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = 'orders'::regclass
                 AND tgname = 'orders_update_copies') THEN
    CREATE TRIGGER orders_update_copies
      AFTER UPDATE OF organization_id, created_at ON orders
      FOR EACH ROW
      WHEN (OLD.organization_id IS DISTINCT FROM NEW.organization_id
            OR OLD.created_at IS DISTINCT FROM NEW.created_at)
      EXECUTE FUNCTION orders_update_copies();
  END IF;
END $$;

-- NOT NULL once every row has its copies. Rows whose order is gone (or has no creation time)
-- keep a null copy, and so stay out of every report as their order does; the column is left
-- nullable, with a warning, until they are removed.
DO $$
DECLARE
  c record;
  missing bigint;
BEGIN
  FOR c IN SELECT a.attrelid::regclass AS tbl, a.attname AS col
             FROM pg_attribute a
            WHERE (a.attrelid, a.attname) IN (('order_items'::regclass, 'organization_id'),
                                              ('order_items'::regclass, 'order_created_at'),
                                              ('payments'::regclass, 'organization_id'))
              AND NOT a.attnotnull
  LOOP
    EXECUTE format('SELECT count(*) FROM %s WHERE %I IS NULL', c.tbl, c.col) INTO missing;
    IF missing = 0 THEN
      EXECUTE format('ALTER TABLE %s ALTER COLUMN %I SET NOT NULL', c.tbl, c.col);
    ELSE
      RAISE WARNING '%.%: % rows have no order to copy from; the column stays nullable until they are removed',
        c.tbl, c.col, missing;
    END IF;
  END LOOP;
END $$;

-- Within one order's creation time the lines come ordered by order and product, which the
-- product report uses to count each product's orders without sorting.
CREATE INDEX IF NOT EXISTS idx_order_items_report
    ON order_items (organization_id, order_created_at, order_id, product_id)
    INCLUDE (quantity, total_price, total_cost, unit_price, unit_cost);
-- The takings by payment method bound the payments' own creation time.
CREATE INDEX IF NOT EXISTS idx_payments_report
    ON payments (organization_id, created_at)
    INCLUDE (id, order_id, payment_method_id, amount, status);
DROP INDEX IF EXISTS idx_payments_report_created_at;

-- How many periods a range holds: without these the planner takes every order of a range for
-- a period of its own and sorts them, where hashing a few dozen periods is cheaper.
CREATE STATISTICS IF NOT EXISTS st_orders_report_periods
    ON (date_trunc('hour', created_at)), (date_trunc('day', created_at)),
       (date_trunc('week', created_at)), (date_trunc('month', created_at))
    FROM orders;
CREATE STATISTICS IF NOT EXISTS st_order_items_report_periods
    ON (date_trunc('hour', order_created_at)), (date_trunc('day', order_created_at)),
       (date_trunc('week', order_created_at)), (date_trunc('month', order_created_at))
    FROM order_items;

-- Replies of requests sent with an Idempotency-Key header, per organization and route.
-- A row is inserted in the transaction of the request's effect and carries its reply; rows
-- older than 24 hours are forgotten.
CREATE TABLE IF NOT EXISTS idempotency_keys (
    organization_id  uuid         NOT NULL,
    route            varchar(100) NOT NULL,
    key              varchar(255) NOT NULL,
    request_hash     varchar(64)  NOT NULL,
    response_status  integer      NOT NULL,
    response_body    text         NOT NULL,
    created_at       timestamptz  NOT NULL,
    CONSTRAINT idempotency_keys_pkey PRIMARY KEY (organization_id, route, key)
);

CREATE INDEX IF NOT EXISTS idx_idempotency_keys_created_at
    ON idempotency_keys (created_at);

-- ---------------------------------------------------------------------------
-- Sales journal
-- ---------------------------------------------------------------------------

-- Every settlement (payment, payment refund, order void, item void, order refund) appends one
-- record to its outlet's journal in the transaction of the settlement itself, at its commit. Records are
-- numbered 1, 2, 3 ... per outlet and chained: each carries the SHA-256 of its canonical text,
-- which includes the hash of the record before it (README, "Sales journal").

-- The latest record of each outlet's chain. A record is numbered by locking its outlet's row,
-- so the records of one outlet are written one at a time while those of different outlets
-- never wait for each other. Every record rewrites its head: pages kept nine tenths empty
-- leave room for the new versions beside the row and keep the heads of different outlets
-- apart.
CREATE TABLE IF NOT EXISTS journal_heads (
    outlet_id         uuid        NOT NULL,
    organization_id   uuid        NOT NULL,
    last_seq          bigint      NOT NULL,
    last_hash         varchar(64) NOT NULL,
    prev_hash         varchar(64) NOT NULL,
    last_recorded_at  timestamptz NOT NULL,
    CONSTRAINT journal_heads_pkey PRIMARY KEY (outlet_id)
) WITH (fillfactor = 10);

-- The order figures (order_id ... lines) are those of the five settlement kinds; a record kind
-- with figures of its own leaves them null and adds its own columns.
CREATE TABLE IF NOT EXISTS journal_records (
    organization_id    uuid          NOT NULL,
    outlet_id          uuid          NOT NULL,
    seq                bigint        NOT NULL,
    type               varchar(20)   NOT NULL,
    recorded_at        timestamptz   NOT NULL,
    record_id          uuid          NOT NULL,
    user_id            uuid          NOT NULL,
    order_id           uuid,
    order_number       varchar(50),
    payment_method_id  uuid,
    payment_method     varchar(100),
    amount             numeric(14,2),
    tax_amount         numeric(14,2),
    discount_amount    numeric(14,2),
    order_total        numeric(14,2),
    lines              jsonb,
    prev_hash          varchar(64)   NOT NULL,
    hash               varchar(64)   NOT NULL,
    CONSTRAINT journal_records_pkey PRIMARY KEY (outlet_id, seq)
);

-- The export of one outlet's records over a range of days.
CREATE INDEX IF NOT EXISTS idx_journal_records_outlet_recorded_at
    ON journal_records (outlet_id, recorded_at);

-- A settlement's record while its transaction runs. The settlement writes it here, with the
-- canonical text after its first three lines (body); when the transaction commits, a deferred
-- trigger locks the outlet's head, numbers and hashes the record, moves it into
-- journal_records and removes it from here. The head is thus locked only while a transaction
-- commits, never across a round trip to the service. Rows live only inside their transaction
-- (a crash loses nothing committed), hence unlogged.
CREATE UNLOGGED TABLE IF NOT EXISTS journal_pending (
    id                 uuid          NOT NULL DEFAULT gen_random_uuid(),
    organization_id    uuid          NOT NULL,
    outlet_id          uuid          NOT NULL,
    type               varchar(20)   NOT NULL,
    record_id          uuid          NOT NULL,
    user_id            uuid          NOT NULL,
    order_id           uuid,
    order_number       varchar(50),
    payment_method_id  uuid,
    payment_method     varchar(100),
    amount             numeric(14,2),
    tax_amount         numeric(14,2),
    discount_amount    numeric(14,2),
    order_total        numeric(14,2),
    lines              jsonb,
    body               text          NOT NULL,
    CONSTRAINT journal_pending_pkey PRIMARY KEY (id)
);

-- The hash of a record: the SHA-256 (hex) of its canonical text, whose first three lines are
-- its number, the previous record's hash and its time (UTC, six fractional digits), followed
-- by the rest of the text (README, "Sales journal").
CREATE OR REPLACE FUNCTION journal_hash(seq bigint, prev_hash text, recorded_at timestamptz,
                                        body text) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT encode(sha256(convert_to(
    'seq=' || seq || E'\nprev_hash=' || prev_hash || E'\nrecorded_at=' ||
    to_char(recorded_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"') || E'\n' || body,
    'UTF8')), 'hex')
$$;

-- Numbers a pending record at its transaction's commit. INSERT ... ON CONFLICT DO UPDATE locks
-- the outlet's head and sees its latest version, so a commit that waited for another of its
-- outlet chains on that one's record; the time is taken once the lock is held, so times rise
-- with the numbers.
CREATE OR REPLACE FUNCTION journal_record_pending() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  head journal_heads%ROWTYPE;
BEGIN
  INSERT INTO journal_heads AS h (outlet_id, organization_id, last_seq, prev_hash, last_hash,
                                  last_recorded_at)
  SELECT NEW.outlet_id, NEW.organization_id, 1, repeat('0', 64),
         journal_hash(1, repeat('0', 64), c.t, NEW.body), c.t
    FROM (SELECT clock_timestamp() AS t) c
  ON CONFLICT (outlet_id) DO UPDATE SET (last_seq, prev_hash, last_hash, last_recorded_at) =
    (SELECT h.last_seq + 1, h.last_hash, journal_hash(h.last_seq + 1, h.last_hash, c.t, NEW.body),
            c.t
       FROM (SELECT clock_timestamp() AS t) c)
  RETURNING * INTO head;
  INSERT INTO journal_records (organization_id, outlet_id, seq, type, recorded_at, record_id,
      user_id, order_id, order_number, payment_method_id, payment_method, amount, tax_amount,
      discount_amount, order_total, lines, prev_hash, hash, register_id, z_number, opened_at,
      closed_at, opening_float, expected_cash, counted_cash, cash_difference, net_sales,
      grand_total, methods, occurred_at)
  VALUES (NEW.organization_id, NEW.outlet_id, head.last_seq, NEW.type, head.last_recorded_at,
      NEW.record_id, NEW.user_id, NEW.order_id, NEW.order_number, NEW.payment_method_id,
      NEW.payment_method, NEW.amount, NEW.tax_amount, NEW.discount_amount, NEW.order_total,
      NEW.lines, head.prev_hash, head.last_hash, NEW.register_id, NEW.z_number, NEW.opened_at,
      NEW.closed_at, NEW.opening_float, NEW.expected_cash, NEW.counted_cash, NEW.cash_difference,
      NEW.net_sales, NEW.grand_total, NEW.methods, NEW.occurred_at);
  DELETE FROM journal_pending WHERE id = NEW.id;
  RETURN NULL;
END
$$;

-- Records are never changed or removed, and a chain head is never removed: corrections are new
-- records. Only the table's owner can switch these triggers off, and the chain then shows it.
CREATE OR REPLACE FUNCTION journal_refuse_change() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION '% on % refused: the sales journal is append-only', TG_OP, TG_TABLE_NAME;
END
$$;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'journal_records_append_only'
                    AND tgrelid = 'journal_records'::regclass) THEN
    CREATE TRIGGER journal_records_append_only
      BEFORE UPDATE OR DELETE OR TRUNCATE ON journal_records
      FOR EACH STATEMENT EXECUTE FUNCTION journal_refuse_change();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'journal_heads_kept'
                    AND tgrelid = 'journal_heads'::regclass) THEN
    CREATE TRIGGER journal_heads_kept
      BEFORE DELETE OR TRUNCATE ON journal_heads
      FOR EACH STATEMENT EXECUTE FUNCTION journal_refuse_change();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'journal_pending_record'
                    AND tgrelid = 'journal_pending'::regclass) THEN
    CREATE CONSTRAINT TRIGGER journal_pending_record
      AFTER INSERT ON journal_pending DEFERRABLE INITIALLY DEFERRED
      FOR EACH ROW EXECUTE FUNCTION journal_record_pending();
  END IF;
END
$$;

-- ---------------------------------------------------------------------------
-- Tills: registers, their sessions (shifts) and the cash moved in and out
-- ---------------------------------------------------------------------------

-- Settings of an organization, one row per key; `value` is the setting's JSON.
-- till_staff_roles: the roles ("cashier", "waiter") that may ring sales at the till.
CREATE TABLE IF NOT EXISTS organization_settings (
    id               uuid         NOT NULL DEFAULT gen_random_uuid(),
    organization_id  uuid         NOT NULL,
    key              varchar(100) NOT NULL,
    value            jsonb        NOT NULL,
    created_at       timestamptz,
    updated_at       timestamptz,
    CONSTRAINT organization_settings_pkey PRIMARY KEY (id)
);

-- The token guard reads one key of the caller's organization with the user row.
CREATE UNIQUE INDEX IF NOT EXISTS uq_organization_settings_organization_key
    ON organization_settings (organization_id, key);

CREATE TABLE IF NOT EXISTS registers (
    id               uuid         NOT NULL DEFAULT gen_random_uuid(),
    organization_id  uuid         NOT NULL,
    outlet_id        uuid         NOT NULL,
    name             varchar(100) NOT NULL,
    is_active        boolean      NOT NULL DEFAULT true,
    created_at       timestamptz,
    updated_at       timestamptz,
    CONSTRAINT registers_pkey PRIMARY KEY (id)
);

-- Names are unique per outlet; settles concurrent creates the name check lets through.
CREATE UNIQUE INDEX IF NOT EXISTS uq_registers_outlet_name
    ON registers (outlet_id, name);
-- The register list of an organization, and narrowed to one outlet.
CREATE INDEX IF NOT EXISTS idx_registers_organization_created_at_id
    ON registers (organization_id, created_at, id);
CREATE INDEX IF NOT EXISTS idx_registers_organization_outlet_created_at_id
    ON registers (organization_id, outlet_id, created_at, id);

-- One shift on one register, from its opening float to its cash-up. At close the session
-- takes the outlet's next Z number, its expected and counted cash and the frozen Z report
-- (JSON text, kept as written so that it reads back key for key).
CREATE TABLE IF NOT EXISTS register_sessions (
    id               uuid          NOT NULL DEFAULT gen_random_uuid(),
    organization_id  uuid          NOT NULL,
    outlet_id        uuid          NOT NULL,
    register_id      uuid          NOT NULL,
    status           varchar(20)   NOT NULL DEFAULT 'open',
    opening_float    numeric(10,2) NOT NULL,
    opened_by        uuid          NOT NULL,
    opened_at        timestamptz   NOT NULL,
    closed_by        uuid,
    closed_at        timestamptz,
    counted_cash     numeric(10,2),
    expected_cash    numeric(14,2),
    cash_variance    numeric(14,2),
    z_number         bigint,
    z_report         json,
    notes            text,
    created_at       timestamptz,
    updated_at       timestamptz,
    CONSTRAINT register_sessions_pkey PRIMARY KEY (id),
    CONSTRAINT register_sessions_status_check CHECK (status IN ('open', 'closed'))
);

-- At most one open session per register: concurrent opens of one register leave one row.
CREATE UNIQUE INDEX IF NOT EXISTS uq_register_sessions_open_register
    ON register_sessions (register_id) WHERE status = 'open';
-- Z numbers run per outlet.
CREATE UNIQUE INDEX IF NOT EXISTS uq_register_sessions_outlet_z_number
    ON register_sessions (outlet_id, z_number);
-- The session list of an organization, newest first, and its usual filters.
CREATE INDEX IF NOT EXISTS idx_register_sessions_organization_opened_at_id
    ON register_sessions (organization_id, opened_at, id);
CREATE INDEX IF NOT EXISTS idx_register_sessions_register_opened_at
    ON register_sessions (register_id, opened_at);
CREATE INDEX IF NOT EXISTS idx_register_sessions_organization_outlet_opened_at
    ON register_sessions (organization_id, outlet_id, opened_at);

-- The last Z number of an outlet and its perpetual grand total (the net sales of every
-- closed session, never reset). A close locks the row until it commits, so numbers are
-- gap-free: a close that rolls back gives its number back to the next one.
CREATE TABLE IF NOT EXISTS register_outlet_counters (
    outlet_id        uuid          NOT NULL,
    organization_id  uuid          NOT NULL,
    last_z_number    bigint        NOT NULL DEFAULT 0,
    grand_total      numeric(18,2) NOT NULL DEFAULT 0,
    updated_at       timestamptz,
    CONSTRAINT register_outlet_counters_pkey PRIMARY KEY (outlet_id)
);

-- Cash put into or taken out of a session's drawer other than by a sale.
CREATE TABLE IF NOT EXISTS cash_movements (
    id          uuid          NOT NULL DEFAULT gen_random_uuid(),
    session_id  uuid          NOT NULL,
    type        varchar(20)   NOT NULL,
    amount      numeric(10,2) NOT NULL,
    reason      varchar(255)  NOT NULL,
    user_id     uuid          NOT NULL,
    created_at  timestamptz   NOT NULL,
    CONSTRAINT cash_movements_pkey PRIMARY KEY (id),
    CONSTRAINT cash_movements_type_check CHECK (type IN ('pay_in', 'pay_out')),
    CONSTRAINT cash_movements_amount_check CHECK (amount > 0)
);

CREATE INDEX IF NOT EXISTS idx_cash_movements_session_created_at
    ON cash_movements (session_id, created_at);

-- A session's close joins its outlet's sales journal as a record of type session_close, in the
-- close's transaction: its own figures in columns of their own, which the settlement records
-- leave null (as it leaves their order figures null). `methods` lists each payment method's
-- takings on the session less the refunds recorded on it.
ALTER TABLE journal_pending ADD COLUMN IF NOT EXISTS register_id uuid;
ALTER TABLE journal_pending ADD COLUMN IF NOT EXISTS z_number bigint;
ALTER TABLE journal_pending ADD COLUMN IF NOT EXISTS opened_at timestamptz;
ALTER TABLE journal_pending ADD COLUMN IF NOT EXISTS closed_at timestamptz;
ALTER TABLE journal_pending ADD COLUMN IF NOT EXISTS opening_float numeric(14,2);
ALTER TABLE journal_pending ADD COLUMN IF NOT EXISTS expected_cash numeric(14,2);
ALTER TABLE journal_pending ADD COLUMN IF NOT EXISTS counted_cash numeric(14,2);
ALTER TABLE journal_pending ADD COLUMN IF NOT EXISTS cash_difference numeric(14,2);
ALTER TABLE journal_pending ADD COLUMN IF NOT EXISTS net_sales numeric(14,2);
ALTER TABLE journal_pending ADD COLUMN IF NOT EXISTS grand_total numeric(18,2);
ALTER TABLE journal_pending ADD COLUMN IF NOT EXISTS methods jsonb;
ALTER TABLE journal_records ADD COLUMN IF NOT EXISTS register_id uuid;
ALTER TABLE journal_records ADD COLUMN IF NOT EXISTS z_number bigint;
ALTER TABLE journal_records ADD COLUMN IF NOT EXISTS opened_at timestamptz;
ALTER TABLE journal_records ADD COLUMN IF NOT EXISTS closed_at timestamptz;
ALTER TABLE journal_records ADD COLUMN IF NOT EXISTS opening_float numeric(14,2);
ALTER TABLE journal_records ADD COLUMN IF NOT EXISTS expected_cash numeric(14,2);
ALTER TABLE journal_records ADD COLUMN IF NOT EXISTS counted_cash numeric(14,2);
ALTER TABLE journal_records ADD COLUMN IF NOT EXISTS cash_difference numeric(14,2);
ALTER TABLE journal_records ADD COLUMN IF NOT EXISTS net_sales numeric(14,2);
ALTER TABLE journal_records ADD COLUMN IF NOT EXISTS grand_total numeric(18,2);
ALTER TABLE journal_records ADD COLUMN IF NOT EXISTS methods jsonb;

-- The session an order was taken on, a payment taken on, and a payment refunded on; none for
-- sales rung up without a register. Most rows carry none, so the indexes hold only the rest.
ALTER TABLE orders ADD COLUMN IF NOT EXISTS register_session_id uuid;
ALTER TABLE payments ADD COLUMN IF NOT EXISTS register_session_id uuid;
ALTER TABLE payments ADD COLUMN IF NOT EXISTS refund_register_session_id uuid;
CREATE INDEX IF NOT EXISTS idx_orders_register_session_id
    ON orders (register_session_id, created_at) WHERE register_session_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_payments_register_session_id
    ON payments (register_session_id) WHERE register_session_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_payments_refund_register_session_id
    ON payments (refund_register_session_id) WHERE refund_register_session_id IS NOT NULL;

-- ---------------------------------------------------------------------------
-- Offline sales handed in by a till (POST /api/v1/sync/orders)
-- ---------------------------------------------------------------------------

-- What the till printed on the receipt of a sale it rang while offline; the order list's
-- search matches it as it matches the order number.
ALTER TABLE orders ADD COLUMN IF NOT EXISTS offline_receipt_number varchar(100);
CREATE INDEX IF NOT EXISTS idx_orders_organization_offline_receipt_number
    ON orders (organization_id, offline_receipt_number)
    WHERE offline_receipt_number IS NOT NULL;

-- The marks of a synced line: the catalog's price (price + variant modifier) when the till
-- charged another, and the units its outlet's stock did not hold when the sale took them out.
ALTER TABLE order_items ADD COLUMN IF NOT EXISTS catalog_unit_price numeric(10,2);
ALTER TABLE order_items ADD COLUMN IF NOT EXISTS stock_shortfall bigint;

-- One row per synced order, written first in the order's own transaction: the key on order_id
-- makes a second submission of an id (even one at the same moment, which waits on the key)
-- create nothing, and `digest` (SHA-256 of the sale's canonical text) tells a resubmission from
-- another sale under the same id. A payment's id is its row's id in payments, whose key keeps
-- it once as well.
CREATE TABLE IF NOT EXISTS order_syncs (
    order_id          uuid         NOT NULL,
    organization_id   uuid         NOT NULL,
    digest            varchar(64)  NOT NULL,
    occurred_at       timestamptz  NOT NULL,
    late_for_session  boolean      NOT NULL DEFAULT false,
    synced_by         uuid         NOT NULL,
    synced_at         timestamptz  NOT NULL,
    CONSTRAINT order_syncs_pkey PRIMARY KEY (order_id)
);

-- The time of the sale a synced payment's journal record carries (null on every other
-- record); its canonical text then holds it after order_total.
ALTER TABLE journal_pending ADD COLUMN IF NOT EXISTS occurred_at timestamptz;
ALTER TABLE journal_records ADD COLUMN IF NOT EXISTS occurred_at timestamptz;

COMMIT;
